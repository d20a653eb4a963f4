// The late-frame pass: which callbacks run when the list changes during the pass, and what a
// throwing callback does to the frame.
#include "engine/testing/EngineFixture.h"

#include <functional>
#include <map>

using namespace engine;
using engine::testing::EngineTest;

namespace {

using Strings = std::vector<std::string>;

// Callbacks "a", "b" and "c" are registered in that order; during the first pass the one
// named `actor` (when it runs) changes the list as `change` says.
struct ChangeCase {
    const char* name;
    const char* actor;
    const char* change;  // "add", "remove a", "remove b", "remove c"
    Strings firstFrame;
    Strings secondFrame;
};

class LateFrame : public EngineTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LateFrame, ChangesDuringThePassTakeEffectInTheNextFrame) {
    const ChangeCase& c = GetParam();
    Strings journal;
    std::map<std::string, int> ids;
    bool changed = false;
    std::function<void(const std::string&)> run = [&](const std::string& self) {
        journal.push_back(self);
        if (changed || self != c.actor) return;
        changed = true;
        const std::string change = c.change;
        if (change == "add")
            FrameLoop::AddLateFrameCallback([&journal] { journal.push_back("added"); });
        else
            FrameLoop::RemoveLateFrameCallback(ids.at(change.substr(7)));
    };
    for (std::string name : {"a", "b", "c"})
        ids[name] = FrameLoop::AddLateFrameCallback([&run, name] { run(name); });
    Frame();
    EXPECT_EQ(journal, c.firstFrame);
    journal.clear();
    Frame();
    EXPECT_EQ(journal, c.secondFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFrame,
    ::testing::Values(
        // one added during the pass waits for the next frame, then runs last
        ChangeCase{"AddedRunsFromTheNextFrame", "b", "add", {"a", "b", "c"}, {"a", "b", "c", "added"}},
        // one removed during the pass still runs in it, if it had not yet run
        ChangeCase{"RemovedLaterOneStillRunsThisFrame", "a", "remove c", {"a", "b", "c"}, {"a", "b"}},
        ChangeCase{"RemovedEarlierOneRanAlready", "c", "remove a", {"a", "b", "c"}, {"b", "c"}},
        // one that removes itself finishes and the others still run
        ChangeCase{"RemovingItselfFinishesThePass", "b", "remove b", {"a", "b", "c"}, {"a", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CallbackAddedThenRemovedDuringThePassNeverRuns) {
    int ran = 0;
    int added = 0;
    FrameLoop::AddLateFrameCallback([&] {
        if (added) return;
        added = FrameLoop::AddLateFrameCallback([&] { ++ran; });
        FrameLoop::RemoveLateFrameCallback(added);
    });
    Frame();
    Frame();
    EXPECT_NE(added, 0);
    EXPECT_EQ(ran, 0);
}

TEST_F(EngineTest, CallbackKeepsItsStateAcrossFrames) {
    std::vector<int> seen;
    FrameLoop::AddLateFrameCallback([&seen, n = 0]() mutable { seen.push_back(++n); });
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A callback throwing a standard exception, and one throwing anything else, are both logged;
// the pass goes on with the next callback and the frame with its end-of-frame work.
TEST_F(EngineTest, ThrowingLateFrameCallbackIsLoggedAndTheFrameGoesOn) {
    Strings journal;
    FrameLoop::AddLateFrameCallback([] { throw common::InvalidOperationException("boom late"); });
    FrameLoop::AddLateFrameCallback([] { throw 7; });
    FrameLoop::AddLateFrameCallback([&] { journal.push_back("after"); });
    auto doomed = SceneObject::Create("doomed");
    Object::Destroy(doomed);
    LogCapture log;
    ASSERT_NO_THROW(Frame());
    EXPECT_EQ(journal, (Strings{"after"}));
    EXPECT_TRUE(log.Contains(LogType::Exception, "InvalidOperationException: boom late"));
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown exception in a late-frame callback"));
    EXPECT_FALSE(doomed);  // destruction, after the pass, still happened
}

}  // namespace
