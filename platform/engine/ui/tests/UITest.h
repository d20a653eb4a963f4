#pragma once
// A clean engine for every test, left clean again afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"

class UITest : public ::testing::Test {
  protected:
    void SetUp() override { clock = engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }

    // Ends a frame of 1/60 s, so the elements asked to rebuild are rebuilt.
    void Frame() { engine::StepFrame(*clock, 1.0 / 60); }

    std::shared_ptr<engine::VirtualClock> clock;
};
