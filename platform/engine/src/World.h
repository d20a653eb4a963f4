#pragma once
// The engine's one world: every object, scene, routine and operation, and the frame state. Its
// state is private; the engine's files act on it through these operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LateFrameCallbacks.h"
#include "RoutineScheduler.h"
#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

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

// Game time as of the current frame.
struct FrameTime {
    double time = 0, unscaledTime = 0, delta = 0, unscaledDelta = 0;
    float timeScale = 1, fixedDelta = 0.02f;
    int frameCount = 0;
    bool inFixedStep = false;
    double startSeconds = 0;  // the clock's reading when it was installed
};

class World {
  public:
    static World& Instance();

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void Reset();

    // ---- time and the frame
    void InstallClock(std::shared_ptr<IClock> c);
    IClock& clock() const { return *clock_; }
    const FrameTime& frameTime() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale; }
    void SetFixedDelta(float seconds) { time_.fixedDelta = seconds; }
    void Step();
    void DeliverPause(bool paused);
    void DeliverFocus(bool focused);
    void DeliverQuit();  // isQuitting() is true afterwards
    bool isQuitting() const { return quitting_; }
    LateFrameCallbacks& lateFrame() { return lateFrame_; }
    void AddOperation(std::shared_ptr<Stepper> op) { operations_.push_back(std::move(op)); }

    // ---- objects and their life cycle
    SceneObject* NewObject(std::string name, const std::shared_ptr<SceneData>& scene);
    Object* OwnAsset(std::unique_ptr<Object> asset);
    // Gives up ownership of a loose asset (nullptr when the world does not own it).
    std::unique_ptr<Object> ReleaseAsset(const Object* asset);
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void Sync(Behaviour* b);  // delivers Awake/OnEnable/OnDisable to match the current state
    void RefreshActive(SceneObject* go);
    // While a description is being built, new components do not wake; WakeTree wakes them after.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild() { --buildDepth_; }
    bool isBuilding() const { return buildDepth_ > 0; }
    void WakeTree(SceneObject* root);
    void QueueDestroy(Handle<Object> obj) { destroyQueue_.push_back(std::move(obj)); }
    void DestroyNow(Object* obj);
    void DestroyObjectNow(SceneObject* go);
    // How many scene objects and components have been freed so far.
    std::uint64_t freedCount() const { return freed_; }
    void SetScene(SceneObject* go, const std::shared_ptr<SceneData>& scene);
    // Calls f on root and its descendants, parents first and children in order, without
    // recursing (a tree built by code may be deep). f returns what to do next.
    enum class Walk { Descend, Skip, Stop };
    template <class F>
    static void WalkTree(SceneObject* root, F&& f);
    void AddRoot(SceneObject* go);
    void RemoveRoot(SceneObject* go);

    // ---- routines
    RoutineRef StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(const Behaviour* owner, RoutineRef routine) { routines_.Stop(owner, routine); }
    void StopRoutinesOf(const Behaviour* owner) { routines_.StopAllOf(owner); }

    // ---- scenes
    std::shared_ptr<SceneData> NewScene(std::string path);
    const std::vector<std::shared_ptr<SceneData>>& scenes() const { return scenes_; }
    const std::shared_ptr<SceneData>& activeScene() const { return activeScene_; }
    const std::shared_ptr<SceneData>& keptScene() const { return keptScene_; }
    // False for an unloaded scene and for the scene of kept objects.
    bool SetActiveScene(const std::shared_ptr<SceneData>& scene);
    // Adds a built scene (after unloading the others for Single) and wakes its roots.
    void AddLoadedScene(const std::shared_ptr<SceneData>& scene, const std::vector<SceneObject*>& roots,
                        LoadSceneMode mode);
    void UnloadScene(const std::shared_ptr<SceneData>& scene);
    void AddSceneSource(std::shared_ptr<ISceneSource> source) { sceneSources_.push_back(std::move(source)); }
    void ClearSceneSources() { sceneSources_.clear(); }
    // The first scene source's file of that name.
    std::optional<SceneFile> FindSceneFile(const std::string& sceneName) const;
    Subscribers<Scene, LoadSceneMode>& sceneLoaded() { return sceneLoaded_; }
    Subscribers<Scene>& sceneUnloaded() { return sceneUnloaded_; }

    // ---- bundles and resources
    const std::vector<AssetBundle*>& bundles() const { return bundles_; }
    void AddBundle(AssetBundle* bundle) { bundles_.push_back(bundle); }
    void RemoveBundle(const AssetBundle* bundle) { std::erase(bundles_, bundle); }
    const std::string& resourcesFolder() const { return resourcesFolder_; }
    void SetResourcesFolder(std::string folder);
    Handle<Object> CachedResource(const std::string& key) const;
    void CacheResource(const std::string& key, Handle<Object> h) { resourcesCache_[key] = std::move(h); }

  private:
    // Behaviours in dispatch order, with holes (nullptr) where one died, compacted at the end of
    // the frame. A pass walks the slots present when it began: one added during the pass waits for
    // the next pass, one that dies during it leaves a hole that the pass skips.
    struct Slots {
        std::vector<Behaviour*> list;
        bool holes = false;
        void Add(Behaviour* b, std::uint32_t& slot) {
            slot = static_cast<std::uint32_t>(list.size());
            list.push_back(b);
        }
        void Remove(const Behaviour* b, std::uint32_t& slot) {
            if (slot < list.size() && list[slot] == b) {
                list[slot] = nullptr;
                holes = true;
            }
            slot = Behaviour::kNoSlot;
        }
        // Drops the holes; `slotOf` gives each live behaviour's slot field to renumber.
        template <class SlotOf>
        void Compact(SlotOf slotOf);
    };

    void RunStarts();
    void DestroyComponentNow(Component* c);
    void FlushDestroyQueue();
    template <class F>
    void ForEachActive(F&& f);  // active and enabled ones, hooks guarded
    // One frame hook's pass over the behaviours whose class overrides it, started and enabled.
    template <int Index, void (Behaviour::*Hook)()>
    void RunHook();

    // objects
    std::unordered_map<int, std::unique_ptr<SceneObject>> objects_;
    std::unordered_map<int, std::unique_ptr<Object>> assets_;
    Slots behaviours_;                             // every behaviour (the application events)
    Slots hookLists_[kFrameHookCount];             // per frame hook (detail::FrameHook bit order)
    std::vector<Handle<Behaviour>> pendingStart_;  // not started yet, in registration order
    std::vector<Handle<Object>> destroyQueue_;
    int buildDepth_ = 0;

    // scenes
    std::vector<std::shared_ptr<SceneData>> scenes_;  // loaded, in load order
    std::shared_ptr<SceneData> activeScene_;
    std::shared_ptr<SceneData> keptScene_;  // objects kept across scene changes
    int nextSceneId_ = 0;
    std::vector<std::shared_ptr<ISceneSource>> sceneSources_;
    Subscribers<Scene, LoadSceneMode> sceneLoaded_;
    Subscribers<Scene> sceneUnloaded_;
    std::vector<std::shared_ptr<Stepper>> operations_;

    // bundles and resources
    std::vector<AssetBundle*> bundles_;
    std::string resourcesFolder_;
    std::unordered_map<std::string, Handle<Object>> resourcesCache_;

    // time, routines and the late frame
    std::shared_ptr<IClock> clock_;
    double lastSeconds_ = 0;
    double accumulator_ = 0;
    FrameTime time_;
    bool quitting_ = false;
    std::uint64_t freed_ = 0;
    RoutineScheduler routines_;
    LateFrameCallbacks lateFrame_;
};

// Calls a hook; what it throws goes to the error log against the behaviour's scene object. A
// hook may destroy its own object at once: when anything was freed during the hook, the entry
// goes without a context instead of reading a behaviour that may be gone.
template <class F>
void CallHook(Behaviour* b, F&& f) {
    const std::uint64_t freed = World::Instance().freedCount();
    const auto context = [&]() -> SceneObject* {
        return World::Instance().freedCount() == freed ? b->sceneObject().Get() : nullptr;
    };
    LogWhatItThrows("a component hook", f, context);
}

template <class F>
void World::WalkTree(SceneObject* root, F&& f) {
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* go = stack.back();
        stack.pop_back();
        Walk next = f(go);
        if (next == Walk::Stop) return;
        if (next == Walk::Skip) continue;
        const auto& children = go->transform_->children_;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back((*it)->owner_);
    }
}

template <class... Args>
void Subscribers<Args...>::Raise(Args... args) {
    auto copy = list_;  // a subscriber may add or remove others
    for (auto& entry : copy) LogWhatItThrows("a scene event subscriber", [&] { entry.second(args...); });
}

}  // namespace engine::detail
