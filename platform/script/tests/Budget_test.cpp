// A script call that runs past the time budget, or while a stop is requested, is stopped with a
// script error; the state goes on working. The loops run with the compiler on and off, so that
// compiled loops are shown to stop as well.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptErrors.h"
#include "script/Budget.h"
#include "script/State.h"

namespace {

using namespace std::chrono_literals;

const char* const kEndless[] = {
    "while true do end",
    "local x = 0 for i = 1, math.huge do x = x + i end",
    "local function f(x) return x + 1 end local y = 0\nwhile true do\ny = f(y)\nend",
    // a script that catches the error cannot go on either
    "while true do pcall(function() while true do end end) end",
};

class BudgetTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        previous_ = script::TimeBudget();
        state_.Initialize();
        state_.DoString(GetParam() ? "jit.on()" : "jit.off()");
    }
    void TearDown() override {
        script::SetTimeBudget(previous_);
        script::ClearStopRequest();
    }
    // The error the code raises, or "" when it raises none.
    std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(state_, code, "@game"); }

    script::State state_;
    std::chrono::milliseconds previous_{};
};

TEST_P(BudgetTest, AnEndlessCallIsStoppedAndTheNextCallWorks) {
    script::SetTimeBudget(100ms);
    for (const char* code : kEndless) {
        const std::string error = ErrorOf(code);
        EXPECT_NE(error.find("script call stopped: it ran past its time budget of 0.1 s"), std::string::npos)
            << code << ": " << error;
        EXPECT_EQ(error.rfind("game:", 0), 0u) << error;  // at the script's line
        EXPECT_EQ(state_.DoString("return 1 + 1").As<int>(), 2) << code;
    }
    // A call within the budget is left alone.
    EXPECT_EQ(ErrorOf("local s = 0 for i = 1, 1e5 do s = s + i end"), "");
}

TEST_P(BudgetTest, AStopRequestEndsARunningCall) {
    script::SetTimeBudget(std::chrono::milliseconds(3600 * 1000));
    // Asked for before the call: the watchdog stops it once it has seen it running.
    script::RequestStop();
    const std::string error = ErrorOf(kEndless[0]);
    EXPECT_NE(error.find("script call stopped: the program is stopping"), std::string::npos) << error;
    script::ClearStopRequest();
    EXPECT_EQ(state_.DoString("return 'still here'").As<std::string>(), "still here");
}

INSTANTIATE_TEST_SUITE_P(Jit, BudgetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
