#pragma once
// A script state with the program's whole list registered, on a clean engine world.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "exports/ScriptExportList.h"
#include "framework/LogCapture.h"
#include "host/Lua.h"
#include "host/Messenger.h"
#include "tween/TweenHub.h"

namespace exports::testing {

class ExportsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = engine::ResetForTests();
        Kaltrin::Messenger::Reset();
        TweenKit::TweenHub::Reset();
        ScriptExportList::Add();
    }
    void TearDown() override {
        TweenKit::TweenHub::Reset();
        Kaltrin::Lua::DestoryInstance();
        Kaltrin::Messenger::Reset();
        engine::ResetForTests();
        script::RemoveRegistrationList(ScriptExportList::kName);
    }

    script::Ref Run(const std::string& code) { return Kaltrin::Lua::Inst()->state().DoString(code, "@test"); }
    template <class T>
    T Eval(const std::string& code) {
        return Run("return " + code).As<T>();
    }
    // The error text of a failing script statement ("" when it does not fail).
    std::string Error(const std::string& code) {
        return Run("local ok, e = pcall(function() " + code + " end) return ok and '' or tostring(e)")
            .As<std::string>();
    }
    void Frame(double seconds = 0.1) { engine::StepFrame(*clock, seconds); }

    std::shared_ptr<engine::VirtualClock> clock;
};

}  // namespace exports::testing
