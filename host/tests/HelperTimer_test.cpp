#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "host/HelperTimer.h"
#include "host/ResetForTests.h"

namespace Kaltrin {
namespace {

constexpr std::int64_t kTicks = engine::VirtualClock::kTicksPerSecond;

class HelperTimerTest : public ::testing::Test {
  protected:
    void SetUp() override { clock = ResetForTests(); }
    void TearDown() override { ResetForTests(); }

    HelperTimer::Action Record(const std::string& tag) {
        // The action captures the fixture pointer, so it must not run after the test object is
        // gone; the reset in TearDown comes before that.
        return [this, tag] { fired.push_back(tag); };
    }
    void Frames(double seconds, double step = 0.05) {
        // The small margin absorbs rounding in the summed steps. 0.25 s at 0.05 gives exactly five
        // frames, and without the margin a sum landing just below the target could add one more.
        for (double t = 0; t < seconds - 1e-9; t += step) engine::StepFrame(*clock, step);
    }

    std::shared_ptr<engine::VirtualClock> clock;
    std::vector<std::string> fired;
};

TEST_F(HelperTimerTest, DelayTicksTruncateInFloatAndSaturate) {
    struct Case {
        float seconds;
        std::int64_t ticks;
    };
    for (const Case& c : {Case{0.25f, 2'500'000}, Case{1.25f, 12'500'000}, Case{-1.0f, -10'000'000},
                          Case{300.0f, 2'147'483'647}, Case{-300.0f, -2'147'483'648LL},
                          // 0.1f × 10^7 in float is 1000000.0; 1e-8 s is below one tick
                          Case{0.1f, 1'000'000}, Case{1e-8f, 0},
                          // in double precision this would be 1 234 560 012
                          Case{123.456f, 1'234'560'000}}) {
        EXPECT_EQ(HelperTimer::DelayTicks(c.seconds), c.ticks) << c.seconds;
    }
}

TEST_F(HelperTimerTest, ConsecutiveIdsAndWallClockDeadlines) {
    const std::int64_t now = engine::Clock::NowTicks();
    const std::uint32_t a = HelperTimer::Wait(0.25f, Record("a"), "null", false);
    const std::uint32_t b = HelperTimer::Wait(1.25f, Record("b"), "null", false);
    EXPECT_EQ(b, a + 1);
    const auto& added = HelperTimer::Instance()->Added();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].time, now + kTicks / 4);
    EXPECT_EQ(added[1].time, now + kTicks * 5 / 4);
    // The service object is the one named "Timer", kept across scene changes.
    EXPECT_EQ(engine::SceneObject::Find("Timer"), HelperTimer::Instance()->sceneObject());

    Frames(0.25);  // exactly at the deadline: not yet (strictly later is needed)
    EXPECT_TRUE(fired.empty());
    Frames(0.05);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    Frames(0.95);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    Frames(0.05);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(HelperTimer::Instance()->Pending().empty());
}

TEST_F(HelperTimerTest, DueTimersFireInOrderOfAdditionNotDeadline) {
    HelperTimer::Wait(0.5f, Record("late deadline"), "null", false);
    HelperTimer::Wait(-1.0f, Record("early deadline"), "null", false);
    // One frame of a full second makes both timers due in the same pass; with smaller steps the
    // deadlines would decide the order instead.
    Frames(1.0, 1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"late deadline", "early deadline"}));
}

TEST_F(HelperTimerTest, CapAt214Seconds) {
    // 300 s is clamped to 2,147,483,647 ticks, or about 214.748 s. At 214.7 s the timer is not
    // due, and the next step reaches 214.8 s and fires it.
    HelperTimer::Wait(300.0f, Record("x"), "null", false);
    clock->Advance(214.7);
    engine::StepFrame(*clock, 0);
    EXPECT_TRUE(fired.empty());
    engine::StepFrame(*clock, 0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"x"}));
}

TEST_F(HelperTimerTest, KillClearsTheActionOnlyAndMergeRevivesIt) {
    const std::uint32_t id = HelperTimer::Wait(1.0f, Record("first"), "x", false);
    HelperTimer::Kill(id);
    ASSERT_EQ(HelperTimer::Instance()->Added().size(), 1u);  // still pending, without action
    EXPECT_FALSE(HelperTimer::Instance()->Added()[0].func);
    // A merge with the flag revives it: new action, old deadline, same id, no new id.
    const std::uint32_t merged = HelperTimer::Wait(100.0f, Record("merged"), "x", true);
    EXPECT_EQ(merged, id);
    EXPECT_EQ(HelperTimer::LastId(), id);
    Frames(1.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"merged"}));
}

TEST_F(HelperTimerTest, MergeNeedsANonEmptyFlag) {
    const std::uint32_t a = HelperTimer::Wait(1.0f, Record("a"), "", true);
    const std::uint32_t b = HelperTimer::Wait(1.0f, Record("b"), "", true);
    // An absent flag never merges, even when merging is asked for, so this call takes a new id.
    const std::uint32_t c = HelperTimer::Wait(1.0f, Record("c"), std::nullopt, true);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    // Merging finds every timer of the flag; the id returned is the last match.
    const std::uint32_t x1 = HelperTimer::Wait(1.0f, Record("x1"), "x", false);
    const std::uint32_t x2 = HelperTimer::Wait(1.0f, Record("x2"), "x", false);
    // The merge replaces the action of both "x" timers, which is why "xm" appears twice below
    // although Wait was called once for it.
    EXPECT_EQ(HelperTimer::Wait(1.0f, Record("xm"), "x", true), x2);
    Frames(1.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "xm", "xm"}));
    EXPECT_NE(x1, x2);
}

TEST_F(HelperTimerTest, KillByFlagMatchesOrdinalAndAbsent) {
    HelperTimer::Wait(0.1f, Record("null1"), "null", false);
    HelperTimer::Wait(0.1f, Record("absent"), std::nullopt, false);
    HelperTimer::Wait(0.1f, Record("NULL"), "NULL", false);
    HelperTimer::Wait(0.1f, Record("null2"), "null", false);
    // The comparison is case-sensitive, so the "NULL" timer survives. An absent flag is a value to
    // match as well: the next call cancels the timer that was added without one.
    HelperTimer::KillByFlag("null");
    HelperTimer::KillByFlag(std::nullopt);
    Frames(0.2);
    EXPECT_EQ(fired, (std::vector<std::string>{"NULL"}));
}

TEST_F(HelperTimerTest, KillOfUnknownIdCreatesTheService) {
    EXPECT_FALSE(HelperTimer::Instance());
    HelperTimer::Kill(0);
    EXPECT_TRUE(HelperTimer::Instance());
    HelperTimer::Kill(12345);
}

TEST_F(HelperTimerTest, ActionsAddAndCancelDuringAPass) {
    std::uint32_t victim = 0;
    HelperTimer::Wait(
        -1.0f,
        [&] {
            fired.push_back("first");
            HelperTimer::Kill(victim);
            // Deferred to the next pass even though it is already due.
            HelperTimer::Wait(-1.0f, Record("added"), "null", false);
        },
        "null", false);
    HelperTimer::Wait(
        -1.0f, [] { throw common::InvalidOperationException("swallowed"); }, "null", false);
    victim = HelperTimer::Wait(-1.0f, Record("victim"), "null", false);
    HelperTimer::Wait(-1.0f, Record("last"), "null", false);
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(HelperTimer::Instance()->Pending().empty());
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "last", "added"}));
}

TEST_F(HelperTimerTest, MergingFromAFiringTimerMakesANewTimer) {
    std::uint32_t again = 0;
    const std::uint32_t first = HelperTimer::Wait(
        -1.0f, [&] { again = HelperTimer::Wait(-1.0f, Record("again"), "x", true); }, "x", false);
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(again, first + 1);  // not the id of the timer that has just fired
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"again"}));
}

TEST_F(HelperTimerTest, MergingDuringAPassSearchesWaitThenAddedThenSaved) {
    // When the "y" timer fires, this one has been examined and saved, "later" is still waiting and
    // "added" is new. The merge updates all three, so "merged" fires three times, and it returns
    // the id of the last one found.
    const std::uint32_t kept = HelperTimer::Wait(10.0f, Record("kept"), "x", false);
    std::uint32_t merged = 0;
    HelperTimer::Wait(
        -1.0f,
        [&] {
            HelperTimer::Wait(10.0f, Record("added"), "x", false);
            merged = HelperTimer::Wait(10.0f, Record("merged"), "x", true);
        },
        "y", false);
    HelperTimer::Wait(10.0f, Record("later"), "x", false);
    engine::StepFrame(*clock, 0.016);
    // The last match is in the save list: the timer kept before the firing one.
    EXPECT_EQ(merged, kept);
    Frames(10.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"merged", "merged", "merged"}));
}

TEST_F(HelperTimerTest, AnActionDestroyingTheServiceEndsThePass) {
    HelperTimer::Wait(
        -1.0f, [&] { engine::Object::DestroyImmediate(HelperTimer::Instance()->sceneObject()); }, "null",
        false);
    HelperTimer::Wait(-1.0f, Record("lost"), "null", false);
    engine::StepFrame(*clock, 0.016);
    EXPECT_FALSE(HelperTimer::Instance());
    EXPECT_TRUE(fired.empty());
    HelperTimer::Wait(-1.0f, Record("new service"), "null", false);
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"new service"}));
}

TEST_F(HelperTimerTest, ATimerCancellingItselfWhileFiring) {
    std::uint32_t self = 0;
    self = HelperTimer::Wait(
        -1.0f,
        [&] {
            // The action goes on after cancelling its own timer, so Kill must not destroy the
            // callable that is running; the push after it still uses the captures.
            HelperTimer::Kill(self);
            fired.push_back("ran");
        },
        "null", false);
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"ran"}));
}

TEST_F(HelperTimerTest, WallClockShiftMovesDeadlines) {
    HelperTimer::Wait(10.0f, Record("x"), "null", false);
    // Moves only the wall clock. The 10 s timer becomes due after a 16 ms frame because deadlines
    // are compared with wall time, not with accumulated frame time.
    clock->ShiftWall(11 * kTicks);
    engine::StepFrame(*clock, 0.016);
    EXPECT_EQ(fired, (std::vector<std::string>{"x"}));
}

TEST_F(HelperTimerTest, DestroyedServiceIsReplacedAndIdsKeepCounting) {
    const std::uint32_t a = HelperTimer::Wait(1.0f, Record("lost"), "null", false);
    engine::Object::Destroy(HelperTimer::Instance()->sceneObject());
    engine::StepFrame(*clock, 0.016);
    EXPECT_FALSE(HelperTimer::Instance());
    const std::uint32_t b = HelperTimer::Wait(0.1f, Record("new"), "null", false);
    EXPECT_EQ(b, a + 1);
    Frames(1.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"new"}));
}

TEST_F(HelperTimerTest, AServicePlacedInASceneRemovesItself) {
    HelperTimer::Kill(0);
    auto go = engine::SceneObject::Create("Other");
    go->AddComponent<HelperTimer>();
    engine::StepFrame(*clock, 0.016);
    EXPECT_FALSE(go);
    EXPECT_TRUE(HelperTimer::Instance());
}

}  // namespace
}  // namespace Kaltrin
