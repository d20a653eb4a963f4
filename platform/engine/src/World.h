#pragma once
// The engine's one world: every object, scene, routine and operation, and the frame state.
#include <engine/Behaviour.h>
#include <engine/Debug.h>
#include <engine/Routine.h>
#include <engine/SceneManager.h>
#include <engine/SceneObject.h>
#include <engine/Time.h>
#include <engine/Transform.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class AssetBundle;
}

namespace engine::detail {

struct SceneData {
    int id = 0;
    std::string name;
    std::string path;
    bool loaded = true;
    std::vector<SceneObject*> roots;
};

struct RoutineEntry {
    std::uint64_t id = 0;
    Routine::Handle frame;
    Behaviour* owner = nullptr;
    WaitInstruction wait;
    int suspendFrame = 0;
    std::uint64_t suspendEndPhase = 0;
    double resumeAt = 0;
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

// A behaviour in dispatch order, with the frame hooks its class overrides (detail::FrameHook),
// so that a pass skips the others without reaching into them.
struct BehaviourSlot {
    Behaviour* behaviour = nullptr;  // nullptr once it died
    std::uint8_t hooks = 0;
};

// A frame-stepped operation: Step() runs once per frame and returns true when it is done.
struct Stepper {
    virtual ~Stepper() = default;
    virtual bool Step() = 0;
};

template <class... Args>
class Subscribers {
  public:
    int Add(std::function<void(Args...)> f) {
        list_.emplace_back(++next_, std::move(f));
        return next_;
    }
    void Remove(int id) {
        std::erase_if(list_, [id](const auto& p) { return p.first == id; });
    }
    // A throwing subscriber is logged; the others still run.
    void Raise(Args... args);
    void Clear() { list_.clear(); }

  private:
    std::vector<std::pair<int, std::function<void(Args...)>>> list_;
    int next_ = 0;
};

struct World {
    static World& Get();

    // objects
    std::unordered_map<int, std::unique_ptr<SceneObject>> objects;
    std::unordered_map<int, std::unique_ptr<Object>> assets;
    std::vector<BehaviourSlot> behaviours;        // dispatch order
    bool behaviourHoles = false;                  // some slot is nullptr
    std::vector<Handle<Behaviour>> pendingStart;  // not started yet, in registration order
    std::vector<Handle<Object>> destroyQueue;
    int buildDepth = 0;  // while > 0, new components do not wake (a description is being built)

    // scenes
    std::vector<std::shared_ptr<SceneData>> scenes;  // loaded, in load order
    std::shared_ptr<SceneData> activeScene;
    std::shared_ptr<SceneData> keptScene;  // objects kept across scene changes
    int nextSceneId = 0;
    std::vector<std::shared_ptr<ISceneSource>> sceneSources;
    Subscribers<Scene, LoadSceneMode> sceneLoaded;
    Subscribers<Scene> sceneUnloaded;
    std::vector<std::shared_ptr<Stepper>> operations;

    // bundles and resources
    std::vector<AssetBundle*> bundles;
    std::string resourcesFolder;
    std::unordered_map<std::string, Handle<Object>> resourcesCache;

    // routines
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    std::uint64_t nextRoutineId = 0;
    std::uint64_t endPhases = 0;

    // time
    std::shared_ptr<IClock> clock;
    double lastSeconds = 0;
    double startSeconds = 0;
    double time = 0, unscaledTime = 0, delta = 0, unscaledDelta = 0, accumulator = 0;
    float timeScale = 1, fixedDelta = 0.02f;
    int frameCount = 0;
    bool inFixedStep = false;
    bool quitting = false;
    // Late-frame callbacks. The pass runs those registered when it began, each once, even one
    // removed meanwhile; it never copies the list: removals during the pass only mark an entry
    // (dropped once the pass ends), additions wait in lateFrameAdded until then.
    struct LateFrameEntry {
        int id = 0;
        std::function<void()> f;
        bool removed = false;
    };
    std::vector<LateFrameEntry> lateFrame;
    std::vector<LateFrameEntry> lateFrameAdded;
    int lateFrameDepth = 0;  // > 0 while the pass runs
    bool lateFrameRemoved = false;
    int nextLateFrameId = 0;

    World();
    ~World();
    void Reset();
    void InstallClock(std::shared_ptr<IClock> c);

    // life cycle
    SceneObject* NewObject(std::string name, const std::shared_ptr<SceneData>& scene);
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void RunStarts();
    void Sync(Behaviour* b);  // delivers Awake/OnEnable/OnDisable to match the current state
    void RefreshActive(SceneObject* go);
    void WakeTree(SceneObject* root);  // after a description is built
    void DestroyNow(Object* obj);
    void DestroyObjectNow(SceneObject* go);
    void DestroyComponentNow(Component* c);
    void FlushDestroyQueue();
    void SetScene(SceneObject* go, const std::shared_ptr<SceneData>& scene);
    void AddRoot(SceneObject* go);
    void RemoveRoot(SceneObject* go);
    Object* OwnAsset(std::unique_ptr<Object> asset);

    // scenes
    std::shared_ptr<SceneData> NewScene(std::string path);
    void UnloadScene(const std::shared_ptr<SceneData>& scene);

    // routines
    RoutineRef StartRoutine(Behaviour* owner, Routine routine);
    void Resume(RoutineEntry* e);
    void StopRoutine(RoutineEntry* e);
    void StopRoutinesOf(const Behaviour* owner);
    void RunRoutines(bool endOfFrame);

    // frame
    void Step();
    void RunLateFrame();
    int AddLateFrame(std::function<void()> f);
    void RemoveLateFrame(int id);
    void ClearLateFrame();
    void DeliverPause(bool paused);
    void DeliverFocus(bool focused);
    void DeliverQuit();
    template <class F>
    void ForEachActive(F&& f);  // active and enabled ones, hooks guarded
    // Live ones whose class has the hook (a detail::FrameHook), present at the start, in order.
    template <class F>
    void ForEachBehaviour(std::uint8_t hook, F&& f);
};

// Calls a hook; what it throws goes to the error log against the behaviour's scene object.
template <class F>
void CallHook(Behaviour* b, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e, b->sceneObject().Get());
    } catch (...) {
        Debug::LogError("unknown exception in a component hook", b->sceneObject().Get());
    }
}

template <class... Args>
void Subscribers<Args...>::Raise(Args... args) {
    auto copy = list_;  // a subscriber may add or remove others
    for (auto& [id, f] : copy) {
        try {
            f(args...);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::LogError("unknown exception in a scene event subscriber");
        }
    }
}

std::string SceneNameFromPath(const std::string& path);
// True for a relative path of plain segments that stays inside its folder.
bool IsSafeRelativePath(std::string_view path);

}  // namespace engine::detail
