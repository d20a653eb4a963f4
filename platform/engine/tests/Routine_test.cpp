#include "engine/testing/EngineFixture.h"

using namespace engine;
using engine::testing::EngineTest;

namespace {

struct Host : Behaviour {};

class Routines : public EngineTest {
  protected:
    // The base SetUp resets the world, so the host can only be created after it.
    void SetUp() override {
        EngineTest::SetUp();
        host = SceneObject::Create("host")->AddComponent<Host>();
    }
    Handle<Host> host;
    std::vector<std::string> log;
};

// The coroutine keeps a copy of the pointer, not of the list, so the list has to stay alive across
// the waits.
Routine Steps(std::vector<std::string>* log) {
    log->push_back("first");
    co_await NextFrame();
    log->push_back("frame:" + std::to_string(Time::frameCount()));
    co_await WaitEndOfFrame();
    log->push_back("end:" + std::to_string(Time::frameCount()));
    // The wait starts at the end of frame 1, at t = 0.2, and so falls due at t = 0.7; frame 4 is
    // the first to reach that.
    co_await WaitSeconds(0.5);
    log->push_back("seconds:" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, EachWaitKindResumesWhereItShould) {
    host->StartRoutine(Steps(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));  // first step runs at once
    Frame(0.2);                                           // frame 1: next frame, then end of frame
    EXPECT_EQ(log, (std::vector<std::string>{"first", "frame:1", "end:1"}));
    Frame(0.2);  // t = 0.4 of 0.7
    Frame(0.2);  // t = 0.6
    EXPECT_EQ(log.size(), 3u);
    Frame(0.2);  // t = 0.8: due
    EXPECT_EQ(log.back(), "seconds:4");
}

// Counts once at the start and once per frame resumed, so n is one more than the number of frames
// it lived through.
Routine Forever(int* n) {
    for (;;) {
        ++*n;
        co_await NextFrame();
    }
}

Routine EndOfFrameTwice(std::vector<int>* frames) {
    co_await WaitEndOfFrame();
    frames->push_back(Time::frameCount());
    co_await WaitEndOfFrame();  // from inside the end phase: the next frame's end
    frames->push_back(Time::frameCount());
}

TEST_F(Routines, EndOfFrameWaitFromTheEndPhaseWaitsForTheNextFrame) {
    std::vector<int> frames;
    host->StartRoutine(EndOfFrameTwice(&frames));
    Frame();
    Frame();
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
}

TEST_F(Routines, SecondsAreScaledGameTime) {
    Time::SetTimeScale(0.5f);
    bool done = false;
    struct R {
        static Routine Wait(bool* d) {
            // At half time scale a 0.1 s frame adds 0.05 s, so one second of game time takes
            // twenty frames.
            co_await WaitSeconds(1.0);
            *d = true;
        }
    };
    host->StartRoutine(R::Wait(&done));
    for (int i = 0; i < 19; ++i) Frame(0.1);  // 0.95 s of game time
    EXPECT_FALSE(done);
    Frame(0.1);
    EXPECT_TRUE(done);
}

TEST_F(Routines, StopOneOrAll) {
    int a = 0, b = 0;
    RoutineRef ra = host->StartRoutine(Forever(&a));
    host->StartRoutine(Forever(&b));
    Frame();
    host->StopRoutine(ra);
    Frame();
    // Each counter is 1 after starting and 2 after the first frame; only b goes on to 3, since ra
    // was stopped before the second.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    host->StopAllRoutines();
    Frame();
    EXPECT_EQ(b, 3);
}

TEST_F(Routines, EndWhenTheBehaviourDiesOrItsObjectIsDeactivated) {
    int n = 0;
    host->StartRoutine(Forever(&n));
    // The object is active again before the second frame, so a routine that was merely paused
    // would have counted on.
    host->sceneObject()->SetActive(false);
    Frame();
    host->sceneObject()->SetActive(true);
    Frame();
    EXPECT_EQ(n, 1);  // deactivation ended it for good

    host->StartRoutine(Forever(&n));
    // Destroy is deferred: the count goes from 1 to 2 on restarting and to 3 in the frame that
    // ends with the destruction.
    Object::Destroy(host);
    Frame();  // still alive during this frame
    EXPECT_EQ(n, 3);
    Frame();
    EXPECT_EQ(n, 3);
}

TEST_F(Routines, DisablingTheBehaviourKeepsItsRoutines) {
    int n = 0;
    host->StartRoutine(Forever(&n));
    host->SetEnabled(false);
    Frame();
    EXPECT_EQ(n, 2);
}

TEST_F(Routines, StartingOnAnInactiveObjectFails) {
    int n = 0;
    host->sceneObject()->SetActive(false);
    EXPECT_THROW(host->StartRoutine(Forever(&n)), common::InvalidOperationException);
    // The count stays 0 because the body has not run at all, not even its first step.
    EXPECT_EQ(n, 0);
}

struct SelfDestroyer : Behaviour {
    static Routine Run(SelfDestroyer* self, int* after) {
        co_await NextFrame();
        // From here on self points to a freed object, so the rest of the body may touch only the
        // counter.
        Object::DestroyImmediate(self->sceneObject());  // frees the owner while the routine runs
        ++*after;
        co_await NextFrame();
        ++*after;
    }
};

TEST_F(Routines, ARoutineMayDestroyItsOwnObject) {
    auto go = SceneObject::Create("self");
    auto s = go->AddComponent<SelfDestroyer>();
    int after = 0;
    s->StartRoutine(SelfDestroyer::Run(s.Get(), &after));
    Frame();
    Frame();
    EXPECT_FALSE(go);
    // The step in progress runs to its next wait, giving 1; the routine is not resumed after that,
    // so the second increment never happens.
    EXPECT_EQ(after, 1);
}

Routine Throws() {
    // Waiting first makes the error arise inside a frame rather than inside StartRoutine.
    co_await NextFrame();
    throw common::FormatException("bad routine");
}

TEST_F(Routines, AnErrorEndsTheRoutineAndIsLoggedAgainstItsObject) {
    LogCapture log;
    host->StartRoutine(Throws());
    Frame();
    auto ex = log.OfType(LogType::Exception);
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].text, "FormatException: bad routine");
    EXPECT_EQ(ex[0].contextName, "host");
    Frame();
    // A second frame must add no entry, since the failed routine is not resumed.
    EXPECT_EQ(log.OfType(LogType::Exception).size(), 1u);
}

TEST_F(Routines, RoutineThatEndsInItsFirstStep) {
    struct R {
        static Routine Quick(int* n) {
            ++*n;
            co_return;
        }
    };
    int n = 0;
    host->StartRoutine(R::Quick(&n));
    EXPECT_EQ(n, 1);
    // A frame after the end checks that a finished routine leaves nothing behind to resume.
    Frame();
}

}  // namespace
