// Hooks, the frame's step order, destruction and the application events.
#include "engine/testing/EngineFixture.h"

#include <functional>
#include <utility>

using namespace engine;
using engine::testing::EngineTest;
using engine::testing::Recorder;

namespace {

// The tests compare the journal, a list of "tag:Hook" strings written by Recorder components, with
// the exact sequence expected, so an extra, missing or misplaced hook fails them.
class Lifecycle : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The journal is reached through a static function and shared by all recorders, so what an
        // earlier test wrote has to be dropped.
        Recorder::Journal().clear();
    }
    std::vector<std::string>& journal() { return Recorder::Journal(); }
    // AddComponent delivers Awake and OnEnable before the tag can be set, so they are written
    // under the default "r". Clearing the journal removes them, along with everything else written
    // so far: call Make before the steps whose entries matter.
    Handle<Recorder> Make(const std::string& name, const std::string& tag) {
        auto go = SceneObject::Create(name);
        auto r = go->AddComponent<Recorder>();
        r->tag = tag;
        journal().clear();
        return r;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Lifecycle, AddComponentWakesAtOnceAndStartsBeforeTheFirstFrameHook) {
    auto go = SceneObject::Create("a");
    go->AddComponent<Recorder>();
    // Both hooks have run inside AddComponent, before any frame; Start waits for the next frame.
    EXPECT_EQ(journal(), (Strings{"r:Awake", "r:OnEnable"}));
    journal().clear();
    // A frame of 0.02 seconds holds exactly one fixed step at the default step length, so
    // FixedUpdate appears once.
    Frame(0.02);
    EXPECT_EQ(journal(), (Strings{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
    journal().clear();
    Frame(0.02);
    EXPECT_EQ(journal(), (Strings{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(Lifecycle, FrameRunsPhasesInOrderAcrossComponents) {
    Make("a", "a");
    auto b = Make("b", "b");
    int late = FrameLoop::AddLateFrameCallback([&] { journal().push_back("late-frame"); });
    // Only supplies the coroutine. No Ticker is ever added to an object: the routine is started on
    // b, which becomes its owner.
    struct Ticker : Behaviour {
        // The parameter is a pointer to the shared journal, not a reference to a local, so it
        // stays valid whenever the coroutine resumes.
        static Routine Loop(std::vector<std::string>* j) {
            for (;;) {
                co_await NextFrame();
                j->push_back("routine:next");
                co_await WaitEndOfFrame();
                j->push_back("routine:end");
            }
        }
    };
    b->StartRoutine(Ticker::Loop(&journal()));
    Frame(0.02);  // exactly one fixed step
    // Each phase goes through all components before the next phase begins: a and b both update
    // before either gets LateUpdate. A routine waiting for the next frame resumes after
    // LateUpdate, and one waiting for the end of the frame resumes after the late-frame callbacks.
    EXPECT_EQ(journal(),
              (Strings{"a:Start", "b:Start", "a:FixedUpdate", "b:FixedUpdate", "a:Update", "b:Update",
                       "a:LateUpdate", "b:LateUpdate", "routine:next", "late-frame", "routine:end"}));
    // The callback captures the fixture, so it must not stay registered after the test.
    FrameLoop::RemoveLateFrameCallback(late);
}

TEST_F(Lifecycle, FixedStepsFollowScaledElapsedTime) {
    auto r = Make("a", "a");
    auto count = [&] { return std::count(journal().begin(), journal().end(), "a:FixedUpdate"); };
    Frame(0.1);  // five fixed steps of 0.02
    EXPECT_EQ(count(), 5);
    journal().clear();
    // Half a step is not enough for a FixedUpdate, but the time is carried over: 0.01 + 0.01 makes
    // the one step counted after the next frame.
    Frame(0.01);
    EXPECT_EQ(count(), 0);
    Frame(0.01);  // the two halves add up to one step
    EXPECT_EQ(count(), 1);
    journal().clear();
    // With a scale of 0 the full second adds nothing to game time, hence no fixed step and a delta
    // of 0, while the unscaled delta still reports 1.
    Time::SetTimeScale(0);
    Frame(1.0);
    EXPECT_EQ(count(), 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
}

TEST_F(Lifecycle, TimeAdvancesWithTheInjectedClock) {
    Frame(0.25);
    Frame(0.5);
    EXPECT_FLOAT_EQ(Time::time(), 0.75f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    EXPECT_EQ(Time::frameCount(), 2);
    Time::SetTimeScale(2);
    Frame(0.5);
    // The scale applies only to frames after it was set: 0.25 + 0.5 + 0.5 * 2 = 1.75 scaled,
    // against 0.25 + 0.5 + 0.5 = 1.25 unscaled.
    EXPECT_FLOAT_EQ(Time::time(), 1.75f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.25f);
    // The wall clock moves with virtual time, in 100-ns ticks.
    auto before = Clock::NowTicks();
    clock->Advance(1.5);
    // 1.5 seconds at 10,000,000 ticks a second. No frame is stepped, so the wall clock follows the
    // clock itself and not the frame time.
    EXPECT_EQ(Clock::NowTicks() - before, 15'000'000);
    EXPECT_THROW(Time::SetTimeScale(-1), common::ArgumentOutOfRangeException);
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoFrameHooksAndStartsWhenEnabled) {
    auto r = Make("a", "a");
    // The recorder is awake but not started. Disabling it now must hold Start back, not lose it:
    // the frame below writes nothing, and Start comes in the first frame after it is enabled
    // again.
    r->SetEnabled(false);
    EXPECT_EQ(journal(), (Strings{"a:OnDisable"}));
    journal().clear();
    Frame();
    EXPECT_TRUE(journal().empty());
    r->SetEnabled(true);
    Frame(0.02);
    EXPECT_EQ(journal(), (Strings{"a:OnEnable", "a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, ComponentOnInactiveObjectWakesOnActivation) {
    auto go = SceneObject::Create("a");
    go->SetActive(false);
    // The object is already inactive, so even Awake is held back, and a frame does not bring it.
    // The tag is never set here, which is why the entries read "r".
    auto r = go->AddComponent<Recorder>();
    Frame();
    EXPECT_TRUE(journal().empty());
    go->SetActive(true);
    EXPECT_EQ(journal(), (Strings{"r:Awake", "r:OnEnable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheWholeSubtree) {
    auto parent = Make("p", "p");
    auto child = Make("c", "c");
    child->transform()->SetParent(parent->transform());
    parent->sceneObject()->SetActive(false);
    // Parent first, then child, within the SetActive call. Moving c under p wrote nothing, as c
    // stayed active through it.
    EXPECT_EQ(journal(), (Strings{"p:OnDisable", "c:OnDisable"}));
    // The child keeps its own flag and is inactive only through its parent. That is why activating
    // the parent alone brings it back below.
    EXPECT_TRUE(child->sceneObject()->activeSelf());
    EXPECT_FALSE(child->sceneObject()->activeInHierarchy());
    EXPECT_FALSE(SceneObject::Find("c"));
    journal().clear();
    parent->sceneObject()->SetActive(true);
    EXPECT_EQ(journal(), (Strings{"p:OnEnable", "c:OnEnable"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto r = Make("a", "a");
    auto go = r->sceneObject();
    struct Killer : Behaviour {
        Handle<SceneObject> target;
        bool aliveAfter = false;
        void Update() override {
            Object::Destroy(target);
            // Read right after Destroy: the handle still holds, because the object is only queued
            // until the frame ends.
            aliveAfter = static_cast<bool>(target);
        }
    };
    auto killer = SceneObject::Create("k")->AddComponent<Killer>();
    killer->target = go;
    Frame(0.02);
    EXPECT_TRUE(killer->aliveAfter);  // still there for the rest of the frame
    EXPECT_FALSE(go);
    EXPECT_FALSE(r);
    // LateUpdate still comes after the Update in which Destroy was called; OnDisable and OnDestroy
    // follow when the queue is worked off.
    EXPECT_EQ(journal(), (Strings{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate", "a:OnDisable",
                                  "a:OnDestroy"}));
}

TEST_F(Lifecycle, DestroyOfAParentTakesItsChildren) {
    auto parent = SceneObject::Create("p");
    auto child = SceneObject::Create("c");
    child->transform()->SetParent(parent->transform());
    auto childRecorder = child->AddComponent<Recorder>();
    Object::Destroy(parent);
    // The request is queued, so the child lives on until the frame below, although its parent is
    // already marked to go.
    EXPECT_TRUE(child);
    Frame();
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(childRecorder);
    // Neither object may stay behind as a root; a child that was cut loose instead of destroyed
    // would show up here.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

TEST_F(Lifecycle, DestroyImmediateInsideAnotherComponentsHookIsSafe) {
    struct Killer : Behaviour {
        Handle<SceneObject> target;
        // Unlike Destroy, this frees the target within the call, while the pass over the
        // behaviours is still running.
        void Update() override { Object::DestroyImmediate(target); }
    };
    // The killer updates first; its victim, later in the same pass, must simply be skipped.
    auto killer = SceneObject::Create("k")->AddComponent<Killer>();
    auto victim = Make("v", "v");
    killer->target = victim->sceneObject();
    Frame(0.02);
    EXPECT_FALSE(victim);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "v:Update"), 0);
    // The victim has had Start and FixedUpdate in this frame, ahead of the Update pass. OnDestroy
    // must be the last thing it writes, so no LateUpdate may follow.
    EXPECT_EQ(journal().back(), "v:OnDestroy");
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    auto r = Make("a", "a");
    auto go = r->sceneObject();
    // Passing the component rather than its object removes just the component. A frame of zero
    // seconds is enough, as the destroy queue does not depend on time passing.
    Object::Destroy(r);
    Frame(0.0);
    EXPECT_FALSE(r);
    EXPECT_TRUE(go);
    EXPECT_FALSE(go->GetComponent<Recorder>());
    LogCapture log;
    // An object cannot do without its transform, so the call leaves it in place and logs an error.
    Object::DestroyImmediate(go->transform());  // not allowed: reported, nothing happens
    EXPECT_TRUE(go->transform());
    EXPECT_TRUE(log.Contains(LogType::Error, "transform"));
}

TEST_F(Lifecycle, ThrowingHookIsLoggedAgainstItsObjectAndTheFrameGoesOn) {
    auto a = Make("alpha", "a");
    auto b = Make("beta", "b");
    // Makes the recorder throw in the named hook only, so its other hooks can show that it keeps
    // running.
    a->throwIn = "Update";
    LogCapture log;
    Frame(0.02);
    auto errors = log.OfType(LogType::Exception);
    ASSERT_EQ(errors.size(), 1u);
    // The log entry carries the name of the scene object, "alpha", not the recorder's tag "a".
    EXPECT_EQ(errors[0].contextName, "alpha");
    EXPECT_EQ(errors[0].text, "InvalidOperationException: boom in Update");
    // The exception stops just the one call: b, later in the same pass, still updates, and a
    // itself still gets its LateUpdate.
    EXPECT_NE(std::find(journal().begin(), journal().end(), "b:Update"), journal().end());
    EXPECT_NE(std::find(journal().begin(), journal().end(), "a:LateUpdate"), journal().end());
}

TEST_F(Lifecycle, ApplicationEventsReachActiveEnabledBehaviours) {
    auto a = Make("a", "a");
    auto b = Make("b", "b");
    b->SetEnabled(false);
    // Disabling b wrote an OnDisable, which is dropped here so that the journal holds the
    // application events alone.
    journal().clear();
    FrameLoop::Pause(true);
    FrameLoop::Pause(false);
    FrameLoop::Focus(false);
    FrameLoop::Quit();
    EXPECT_EQ(journal(), (Strings{"a:Pause(true)", "a:Pause(false)", "a:Focus(false)", "a:Quit"}));
    EXPECT_TRUE(FrameLoop::isQuitting());
}

TEST_F(Lifecycle, FindAndGetComponentInChildren) {
    auto root = SceneObject::Create("root");
    auto mid = SceneObject::Create("mid");
    auto leaf = SceneObject::Create("leaf");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    auto r = leaf->AddComponent<Recorder>();
    EXPECT_EQ(SceneObject::Find("leaf"), leaf);
    EXPECT_FALSE(SceneObject::Find("nobody"));
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The leaf's own flag stays on, but it is now inactive in the hierarchy, so the plain search
    // skips it. Passing true includes inactive objects.
    mid->SetActive(false);
    EXPECT_FALSE(root->GetComponentInChildren<Recorder>());
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    // Three, since the search counts the starting object too: root, mid and leaf.
    EXPECT_EQ(root->GetComponentsInChildren<Transform>(true).size(), 3u);
}

// Classes that override only some of the frame hooks, each in its own way; every one writes
// "<hook>" into the journal.
struct FixedOnly : Behaviour {
    void FixedUpdate() override { Recorder::Journal().push_back("FixedUpdate"); }
};
struct UpdateOnly : Behaviour {
    void Update() override { Recorder::Journal().push_back("Update"); }
};
// One hook is its own and the other comes from a base that is not Behaviour itself. Both have to
// be found, so a look at the most derived class alone would miss Update.
struct LateFromBase : UpdateOnly {  // inherits Update, adds LateUpdate
    void LateUpdate() override { Recorder::Journal().push_back("LateUpdate"); }
};
// A virtual call through Behaviour reaches a private override, but code outside the class cannot
// name &HiddenUpdate::Update. The hook must run all the same.
struct HiddenUpdate final : Behaviour {  // an override out of the engine's sight
  private:
    void Update() override { Recorder::Journal().push_back("Update"); }
};

struct HookCase {
    const char* name;
    // Adds the component in the way the case is about: by type, as a ready-made pointer or through
    // the registry.
    std::function<void(SceneObject&)> add;
    Strings frame;  // what one frame with one fixed step writes
};

class FrameHooks : public Lifecycle, public ::testing::WithParamInterface<HookCase> {};

TEST_P(FrameHooks, EachOverriddenHookRunsEveryFrame) {
    auto go = SceneObject::Create("a");
    GetParam().add(*go);
    // Two frames, because the first also starts the component; the second shows that it stays in
    // the passes and is called once in each.
    for (int i = 0; i < 2; ++i) {
        journal().clear();
        Frame(0.02);
        EXPECT_EQ(journal(), GetParam().frame) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, FrameHooks,
    ::testing::Values(
        HookCase{"FixedOnly", [](SceneObject& go) { go.AddComponent<FixedOnly>(); }, {"FixedUpdate"}},
        HookCase{"UpdateOnly", [](SceneObject& go) { go.AddComponent<UpdateOnly>(); }, {"Update"}},
        HookCase{
            "Inherited", [](SceneObject& go) { go.AddComponent<LateFromBase>(); }, {"Update", "LateUpdate"}},
        HookCase{"PrivateOverride", [](SceneObject& go) { go.AddComponent<HiddenUpdate>(); }, {"Update"}},
        HookCase{"MadeElsewhere",
                 [](SceneObject& go) { go.AddComponent(std::unique_ptr<Component>(new LateFromBase())); },
                 {"Update", "LateUpdate"}},
        HookCase{"FromTheRegistry",
                 [](SceneObject& go) {
                     // LateFromBase has no kScriptName of its own, so the name is given here; Find
                     // must use the same string, as its result is used without a check.
                     ComponentRegistry::Register<LateFromBase>("Test.LateFromBase");
                     go.AddComponent(ComponentRegistry::Find("Test.LateFromBase")->make());
                 },
                 {"Update", "LateUpdate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook that changes the lists of the pass it runs in. The actor updates second, between a and
// b, c; each case says what one frame with one fixed step writes.
struct Actor : Behaviour {
    // May be empty: the actor already updates in the frame that starts everyone, before the test
    // has set this.
    std::function<void(Actor&)> act;
    void Update() override {
        Recorder::Journal().push_back("actor:Update");
        // Has to stay the last statement: act may destroy this actor, and no member may be read
        // after that.
        if (act) act(*this);
    }
};

struct PassCase {
    const char* name;
    // Gets the recorders in the order a, b, c, so r[1] is b, the one that updates right after the
    // actor.
    std::function<void(Actor&, const std::vector<Handle<Recorder>>&)> act;
    Strings frame;
    Strings next;  // what the frame after it writes
};

class ChangesDuringThePass : public Lifecycle, public ::testing::WithParamInterface<PassCase> {};

// Behaviours run in the order they were added, so creating a, actor, b, c puts the actor in the
// middle: a has already had its turn when the lists change, b and c have not.
TEST_P(ChangesDuringThePass, TakeEffectAtOnceForTheDeadAndNextFrameForTheNew) {
    std::vector<Handle<Recorder>> r{Make("a", "a")};
    auto actor = SceneObject::Create("actor")->AddComponent<Actor>();
    r.push_back(Make("b", "b"));
    r.push_back(Make("c", "c"));
    Frame(0.0);  // everything started; no fixed step in these frames
    // The actor updates in both observed frames, but the case must act only in the first. The flag
    // lives in the lambda, which is mutable for that reason.
    actor->act = [&, once = false](Actor& self) mutable {
        if (!std::exchange(once, true)) GetParam().act(self, r);
    };
    // Returns what was written since the last call and empties the journal, so each frame is
    // compared by itself. The rfind(..., 0) tests are prefix tests; entries tagged "last" pass
    // through.
    const auto written = [&] {  // without the crowd of new ones, or their waking before they are named
        Strings j;
        for (auto& e : journal())
            if (e.rfind("new:", 0) != 0 && e.rfind("r:", 0) != 0) j.push_back(e);
        journal().clear();
        return j;
    };
    journal().clear();
    Frame(0.0);
    EXPECT_EQ(written(), GetParam().frame);
    Frame(0.0);
    EXPECT_EQ(written(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangesDuringThePass,
    ::testing::Values(
        PassCase{"DestroysTheNextAtOnce",
                 [](Actor&, auto& r) { Object::DestroyImmediate(r[1]->sceneObject()); },
                 {"a:Update", "actor:Update", "b:OnDisable", "b:OnDestroy", "c:Update", "a:LateUpdate",
                  "c:LateUpdate"},
                 {"a:Update", "actor:Update", "c:Update", "a:LateUpdate", "c:LateUpdate"}},
        PassCase{"DestroysEveryoneAndItselfAtOnce",
                 [](Actor& self, auto& r) {
                     // Destroys the components, a's included, whose turn is already over. With the
                     // actor's object gone as well, this frame has no LateUpdate left to deliver
                     // and the next one writes nothing.
                     for (auto& each : r) Object::DestroyImmediate(each);
                     Object::DestroyImmediate(self.sceneObject());
                 },
                 {"a:Update", "actor:Update", "a:OnDisable", "a:OnDestroy", "b:OnDisable", "b:OnDestroy",
                  "c:OnDisable", "c:OnDestroy"},
                 {}},
        PassCase{"DisablesTheNext",
                 [](Actor&, auto& r) { r[1]->SetEnabled(false); },
                 {"a:Update", "actor:Update", "b:OnDisable", "c:Update", "a:LateUpdate", "c:LateUpdate"},
                 {"a:Update", "actor:Update", "c:Update", "a:LateUpdate", "c:LateUpdate"}},
        PassCase{"DestroysTheNextAtTheEndOfTheFrame",
                 [](Actor&, auto& r) { Object::Destroy(r[1]); },
                 {"a:Update", "actor:Update", "b:Update", "c:Update", "a:LateUpdate", "b:LateUpdate",
                  "c:LateUpdate", "b:OnDisable", "b:OnDestroy"},
                 {"a:Update", "actor:Update", "c:Update", "a:LateUpdate", "c:LateUpdate"}},
        // Enough new behaviours to move the lists: the pass goes on over the old ones; the new ones
        // start in the next frame and update after them.
        PassCase{"AddsManyWithTheSameHooks",
                 [](Actor&, auto&) {
                     // Only the last of the 200 is tagged "last", and it speaks for the whole
                     // crowd. It is absent from the frame in which it was added; in the next one
                     // it starts before a updates and then runs behind c in both passes.
                     for (int i = 0; i < 200; ++i) {
                         auto n = SceneObject::Create("n")->AddComponent<Recorder>();
                         n->tag = i == 199 ? "last" : "new";
                     }
                 },
                 {"a:Update", "actor:Update", "b:Update", "c:Update", "a:LateUpdate", "b:LateUpdate",
                  "c:LateUpdate"},
                 {"last:Start", "a:Update", "actor:Update", "b:Update", "c:Update", "last:Update",
                  "a:LateUpdate", "b:LateUpdate", "c:LateUpdate", "last:LateUpdate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook that destroys its own object at once and then fails (a script can do both).
struct SelfDestroyer : Behaviour {
    void Start() override {
        // From here on the component itself is gone. The throw below uses nothing but a literal,
        // so it does not touch a member.
        Object::DestroyImmediate(sceneObject());
        throw common::InvalidOperationException("failed after destroying itself");
    }
};

TEST_F(Lifecycle, AHookThatDestroysItsOwnObjectAndFailsIsLoggedWithoutTouchingIt) {
    Handle<SceneObject> go = SceneObject::Create("Doomed");
    go->AddComponent<SelfDestroyer>();
    LogCapture log;
    Frame();
    EXPECT_FALSE(go);
    const auto entries = log.OfType(LogType::Exception);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].text.find("failed after destroying itself"), std::string::npos);
    // No context name: the count of freed objects changed during the hook, so CallHook passes a
    // null context instead of asking the freed behaviour for its object. Compare the throwing hook
    // above, whose object survives and is named.
    EXPECT_EQ(entries[0].contextName, "");
}

}  // namespace
