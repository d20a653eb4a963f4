#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"

namespace engine::testing {

// A clean world with a virtual clock for every test.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { clock = engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }
    void Frame(double seconds = 0.1) { engine::StepFrame(*clock, seconds); }

    std::shared_ptr<engine::VirtualClock> clock;
};

// Writes "<tag>:<hook>" for every hook it receives into one shared journal.
class Recorder : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Test.Recorder";
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    std::string tag = "r";
    std::string throwIn;  // name of a hook that throws

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&Recorder::tag>("tag");
    }

  protected:
    void Note(const char* hook) {
        Journal().push_back(tag + ":" + hook);
        if (throwIn == hook) throw common::InvalidOperationException(std::string("boom in ") + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }
};

}  // namespace engine::testing
