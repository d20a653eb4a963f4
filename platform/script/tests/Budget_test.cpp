// A script call that runs past the time budget, or while a stop is requested, is stopped with a
// script error; the state goes on working. Code that no hook reaches is handed to the program;
// allocations past the memory budget fail. The loops run with the compiler on and off, so that
// compiled loops are shown to stop as well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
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
    std::string ErrorOf(const std::string& code) { return script::testing::ErrorOf(state_, code, "@game"); }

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

// One watching thread serves every state: each state alive is watched, whichever states were made
// and closed before it. Interpreted, as only one state of the process holds the JIT's profiler.
TEST(BudgetOfSeveralStates, EveryLiveStateIsWatchedWhileOthersComeAndGo) {
    const auto previous = script::TimeBudget();
    script::SetTimeBudget(100ms);
    auto first = std::make_unique<script::State>();
    first->Initialize();
    script::State second;
    second.Initialize();
    first.reset();
    script::State third;
    third.Initialize();
    for (script::State* state : {&second, &third}) {
        state->DoString("jit.off()");
        const std::string error = script::testing::ErrorOf(*state, kEndless[0], "@game");
        EXPECT_NE(error.find("script call stopped: it ran past its time budget of 0.1 s"), std::string::npos)
            << error;
    }
    script::SetTimeBudget(previous);
}

std::size_t Threads() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The watching thread is the process's, not a state's: making, using and closing a state starts
// no thread and leaves none behind.
TEST(BudgetOfSeveralStates, AStateBringsNoThreadOfItsOwn) {
    script::State first;
    first.Initialize();
    const std::size_t before = Threads();
    {
        script::State second;
        second.Initialize();
        EXPECT_EQ(second.DoString("return 1 + 1").As<int>(), 2);
        EXPECT_EQ(Threads(), before);
    }
    EXPECT_EQ(Threads(), before);
}

// Code that no hook reaches: the watchdog hands the call (or the close) to the unreached handler
// once the stop has had its grace. This state is not sandboxed, so it can make such code.
struct Unreachable {
    const char* name;
    const char* code;
    bool stop;        // asked to stop rather than over its budget
    bool atClose;     // the code loops when the state closes
    const char* why;  // what the handler is told
};

const Unreachable kUnreachable[] = {
    {"FinalizerInACall",
     "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil "
     "collectgarbage()",
     false, false, "a script call ran 1 s past its time budget of 0.2 s"},
    {"CompilerEventHandler",
     "jit.on() jit.attach(function() while true do end end, 'trace') local x = 0 for i = 1, 1e6 do x = x + i "
     "end",
     false, false, "a script call ran 1 s past its time budget of 0.2 s"},
    {"NativePatternMatchOnStop", "return ('a'):rep(28):find(('a*'):rep(28) .. 'b')", true, false,
     "a script call went on 1 s after the stop request"},
    {"FinalizerAtClose", "keep = newproxy(true) getmetatable(keep).__gc = function() while true do end end",
     false, true, "closing the script state ran past the time budget of 0.2 s"},
    {"FinalizerAtCloseOnStop",
     "keep = newproxy(true) getmetatable(keep).__gc = function() while true do end end", true, true,
     "closing the script state went on 1 s after the stop request"},
};

void PrintTo(const Unreachable& c, std::ostream* os) {
    *os << c.name;
}

class UnreachedTest : public ::testing::TestWithParam<Unreachable> {};

// Runs in the death test's child: the handler ends it as the client's would, with the reason.
[[noreturn]] void RunUnreachable(const Unreachable& c) {
    script::SetUnreachedHandler([](const char* why) {
        std::fprintf(stderr, "unreached: %s\n", why);
        std::_Exit(3);
    });
    script::SetTimeBudget(c.stop ? std::chrono::milliseconds(3600 * 1000) : 200ms);
    const auto start = std::chrono::steady_clock::now();
    {
        script::State state;
        state.Initialize();
        if (c.stop) script::RequestStop();
        if (c.atClose) {
            state.DoString(c.code);
        } else {
            script::testing::ErrorOf(state, c.code, "@game");
        }
    }
    std::fprintf(stderr, "went on after %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()));
    std::_Exit(0);
}

TEST_P(UnreachedTest, TheHandlerIsToldOnceTheGraceIsOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Unreachable& c = GetParam();
    EXPECT_EXIT(RunUnreachable(c), ::testing::ExitedWithCode(3), std::string("unreached: ") + c.why);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreachedTest, ::testing::ValuesIn(kUnreachable),
                         [](const auto& info) { return std::string(info.param.name); });

class MemoryBudgetTest : public ::testing::Test {
  protected:
    void SetUp() override { state_.Initialize(); }
    void TearDown() override { script::SetMemoryBudget(script::kDefaultMemoryBudget); }
    script::State state_;
};

TEST_F(MemoryBudgetTest, AnAllocationPastTheBudgetIsAScriptErrorAndTheStateGoesOn) {
    script::SetMemoryBudget(std::size_t{32} << 20);
    const char* grow =
        "collectgarbage('stop') local t = {} for i = 1, 1e6 do t[i] = ('x'):rep(4096) .. i end";
    EXPECT_EQ(script::testing::ErrorOf(state_, grow, "@game"), "not enough memory");
    // What the call left is collected: the state has room again, with its collector running.
    // 128 MB of garbage, a string at a time: fits only while the collector runs.
    const char* churn = "local n = 0 for i = 1, 2048 do local s = ('y'):rep(64 * 1024 + i) n = n + #s end";
    EXPECT_EQ(script::testing::ErrorOf(state_, churn, "@game"), "");
    // Caught by the script, the error is an ordinary one.
    EXPECT_EQ(state_.DoString("return select(2, pcall(string.rep, 'z', 64 * 1024 * 1024))").As<std::string>(),
              "not enough memory");
    // No budget: the same allocation succeeds.
    script::SetMemoryBudget(0);
    EXPECT_EQ(state_.DoString("return #('z'):rep(64 * 1024 * 1024)").As<int>(), 64 * 1024 * 1024);
}

}  // namespace
