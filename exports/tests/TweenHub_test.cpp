// The tween core driven by the frame loop, as scripts use it.
#include "tween/TweenHub.h"
#include "ExportsFixture.h"
#include "engine/SceneObject.h"

namespace exports {
namespace {

using TweenTest = testing::ExportsFixture;

TEST_F(TweenTest, AValueTweenRunsItsDurationWithEaseDelayAndCallbacks) {
    // To takes a getter for the start value, a setter, the end value and the duration in seconds.
    // With the delay the tween runs from 0.5 s to 1.5 s.
    Run(R"(
        v, done, updates = 0, 0, 0
        t = ValueTween_float.To(function() return v end, function(x) v = x end, 10, 1)
        t:SetEase(0):SetDelay(0.5):OnUpdate(function() updates = updates + 1 end)
         :OnComplete(function() done = done + 1 end)
    )");
    Frame(0.25);
    EXPECT_EQ(Eval<double>("v"), 0);  // still in its delay
    Frame(0.5);                       // 0.25 s into the tween, linear
    EXPECT_NEAR(Eval<double>("v"), 2.5, 1e-4);
    // The clock is now at 1.75 s, past the end at 1.5. The last step is held to the end value, so
    // v is compared exactly with 10.
    Frame(1.0);
    EXPECT_EQ(Eval<double>("v"), 10);
    EXPECT_EQ(Eval<int>("done"), 1);
    EXPECT_FALSE(Eval<bool>("t:IsActive()"));  // killed once complete
    // A further frame must not raise the completion callback a second time.
    Frame(1.0);
    EXPECT_EQ(Eval<int>("done"), 1);
    EXPECT_EQ(TweenKit::TweenHub::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct Case {
        const char* loopType;
        double after;  // seconds
        double value;
        int steps;
    };
    // Each loop lasts 1 s. Restart runs 0 to 10 every time, so 1.75 s gives 7.5; yoyo turns
    // around, so the same time gives 2.5. The step callback runs between loops and not at the end
    // of the last one, which is why four full loops count 3 steps.
    const Case cases[] = {
        {"0", 1.5, 5, 1},                                            // restart: second loop, half way
        {"1", 1.5, 5, 1},                                            // yoyo: on the way back, half way
        {"1", 1.75, 2.5, 1}, {"0", 1.75, 7.5, 1}, {"1", 3.5, 5, 3},  // the fourth leg, on the way back
        {"1", 4.0, 0, 3},                                            // four legs end back at the start
    };
    for (const Case& c : cases) {
        // Some cases stop partway through their loops. Without this reset the leftover tween would
        // go on writing v and counting steps in the next case.
        TweenKit::TweenHub::Reset();
        Run(std::string(R"(
            v, steps = 0, 0
            t = ValueTween_double.To(function() return 0 end, function(x) v = x end, 10, 1)
            t:SetEase(0):SetLoops(4, )") +
            c.loopType + R"():OnStepComplete(function() steps = steps + 1 end)
        )");
        // The small margin keeps rounding from adding a frame: 1.5 s takes exactly six frames of
        // 0.25.
        for (double s = 0; s < c.after - 1e-9; s += 0.25) Frame(0.25);
        EXPECT_NEAR(Eval<double>("v"), c.value, 1e-4) << c.loopType << " " << c.after;
        EXPECT_EQ(Eval<int>("steps"), c.steps) << c.loopType << " " << c.after;
    }
}

TEST_F(TweenTest, ASequencePlaysItsTweensAndCallbacksOnOneTimeline) {
    // The timeline is: 'start' at 0, ta from 0 to 1, a gap until 1.5, tb from 1.5 to 2.5, then
    // 'end'.
    Run(R"(
        a, b, log = 0, 0, {}
        local ta = ValueTween_float.To(function() return 0 end, function(x) a = x end, 1, 1):SetEase(0)
        local tb = ValueTween_float.To(function() return 0 end, function(x) b = x end, 1, 1):SetEase(0)
        s = TweenKit.TweenHub.Sequence()
        s:AppendCallback(function() log[#log + 1] = 'start' end)
        s:Append(ta):AppendInterval(0.5):Append(tb)
        s:AppendCallback(function() log[#log + 1] = 'end' end)
        s:OnComplete(function() log[#log + 1] = 'complete' end)
    )");
    Frame(0.5);
    EXPECT_NEAR(Eval<double>("a"), 0.5, 1e-4);
    EXPECT_EQ(Eval<double>("b"), 0);
    Frame(1.5);  // 2.0: a done, b half way
    // One frame jumped from 0.5 to 2.0, over the end of ta and the whole gap. ta must still land
    // exactly on its end value although no frame fell on it.
    EXPECT_EQ(Eval<double>("a"), 1);
    EXPECT_NEAR(Eval<double>("b"), 0.5, 1e-4);
    Frame(1.0);
    EXPECT_EQ(Eval<double>("b"), 1);
    // The callback appended at the end runs before the completion callback of the sequence, though
    // both fall in the same frame.
    EXPECT_EQ(Eval<std::string>("table.concat(log, ',')"), "start,end,complete");
    // A tween in a sequence is refused by a second one.
    EXPECT_NE(Error("local t = ValueTween_float.To(function() return 0 end, function() end, 1, 1) "
                    "TweenKit.TweenHub.Sequence():Append(t) TweenKit.TweenHub.Sequence():Append(t)")
                  .find("a sequence takes a live tween that is in no sequence"),
              std::string::npos);
}

TEST_F(TweenTest, KillsStopTweensAndACallbackMayKillEverything) {
    // The first tween has the id 'one' and the next two share 'other'. The fourth has no OnKill
    // handler, so killed can reach 3 at most.
    Run(R"(
        n, killed = 0, 0
        for i = 1, 3 do
            ValueTween_float.To(function() return 0 end, function(x) n = n + 1 end, 1, 1)
                :SetId(i == 1 and 'one' or 'other'):OnKill(function() killed = killed + 1 end)
        end
        -- this one kills every tween from its first step, itself included
        ValueTween_float.To(function() return 0 end, function() TweenKit.TweenHub.KillAll() end, 1, 1)
    )");
    // Kill by id returns the number of tweens it stopped and calls their OnKill at once, without
    // waiting for a frame.
    EXPECT_EQ(Eval<int>("TweenKit.TweenHub.Kill('one')"), 1);
    EXPECT_EQ(Eval<int>("killed"), 1);
    Frame(0.1);
    EXPECT_EQ(Eval<int>("killed"), 3);
    EXPECT_EQ(TweenKit::TweenHub::ActiveCount(), 0);
    // The count is taken after the frame because tweens may have stepped before KillAll ran. What
    // matters is that it no longer grows.
    const int steps = Eval<int>("n");
    Frame(0.1);
    EXPECT_EQ(Eval<int>("n"), steps);
    // Kill with completion jumps to the end first.
    Run("w = 0 local t = ValueTween_float.To(function() return 0 end, function(x) w = x end, 4, 1) "
        "t:Kill(true)");
    // No frame runs between the start and the kill, so the 4 comes from the kill itself calling
    // the setter with the end value.
    EXPECT_EQ(Eval<double>("w"), 4);
}

TEST_F(TweenTest, ShortcutsMoveObjectsAndStopWhenTheObjectIsGone) {
    auto go = engine::SceneObject::Create("mover");
    Kaltrin::Lua::Inst()->state().SetItem("tr", go->transform());
    Run("t = TweenKit.TweenShortcuts.DOMove(tr, Engine.Vector3(4, 0, 0), 1):SetEase(0) "
        "r = TweenKit.TweenShortcuts.DORotate(tr, Engine.Vector3(0, 90, 0), 1):SetEase(0)");
    // Half of the 1 s duration with linear ease gives half of each distance: 2 of 4 units and 45
    // of 90 degrees.
    Frame(0.5);
    EXPECT_NEAR(go->transform()->position().x, 2, 1e-4);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 45, 1e-2);
    engine::Object::DestroyImmediate(go);
    // This brings the tweens to only 0.6 of their 1 s, so they are inactive below because their
    // target is gone, not because they finished.
    Frame(0.1);
    EXPECT_FALSE(Eval<bool>("t:IsActive()"));
    EXPECT_FALSE(Eval<bool>("r:IsActive()"));
}

}  // namespace
}  // namespace exports
