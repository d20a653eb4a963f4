#include "World.h"

#include <engine/AssetBundle.h>
#include <engine/Debug.h>

#include <algorithm>

namespace engine::detail {

World& World::Get() {
    static World world;
    return world;
}

World::World() {
    Reset();
}

World::~World() {
    // At process exit: free everything without running hooks, which may reach statics that
    // are already gone.
    for (auto& r : routines) StopRoutine(r.get());
    routines.clear();
    objects.clear();
    assets.clear();
}

void World::InstallClock(std::shared_ptr<IClock> c) {
    clock = c ? std::move(c) : std::make_shared<RealClock>();
    startSeconds = lastSeconds = clock->Seconds();
}

void World::Reset() {
    // Tear down with hooks, as at the end of the program; routines first so none resumes.
    for (auto& r : routines) StopRoutine(r.get());
    routines.clear();
    for (auto* b : std::vector<AssetBundle*>(bundles)) b->Unload(true);
    std::vector<Handle<SceneObject>> roots;
    for (auto& [id, go] : objects)
        if (!go->transform_->parent_) roots.emplace_back(go.get());
    for (auto& h : roots)
        if (h) DestroyObjectNow(h.Get());
    for (auto& [id, a] : assets) {
        (void)id;
        a->MarkDead();
    }
    assets.clear();
    objects.clear();
    behaviours.clear();
    pendingStart.clear();
    behaviourHoles = false;
    destroyQueue.clear();
    operations.clear();
    bundles.clear();
    resourcesCache.clear();
    resourcesFolder.clear();
    sceneSources.clear();
    sceneLoaded.Clear();
    sceneUnloaded.Clear();
    for (auto& s : scenes) s->loaded = false;
    scenes.clear();
    if (keptScene) keptScene->loaded = false;
    ClearLateFrame();
    buildDepth = 0;
    nextRoutineId = 0;
    endPhases = 0;
    time = unscaledTime = delta = unscaledDelta = accumulator = 0;
    timeScale = 1;
    fixedDelta = 0.02f;
    frameCount = 0;
    inFixedStep = false;
    quitting = false;
    keptScene = std::make_shared<SceneData>();
    keptScene->id = ++nextSceneId;
    keptScene->name = keptScene->path = "KeepAcrossScenes";
    activeScene = NewScene("Untitled");
    scenes.push_back(activeScene);
    InstallClock(clock);
}

std::shared_ptr<SceneData> World::NewScene(std::string path) {
    auto s = std::make_shared<SceneData>();
    s->id = ++nextSceneId;
    s->name = SceneNameFromPath(path);
    s->path = std::move(path);
    return s;
}

std::string SceneNameFromPath(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto seg = path.substr(start, end - start);
        if (seg == "..") return false;
        start = end + 1;
    }
    return true;
}

// ---- objects ------------------------------------------------------------------------------

SceneObject* World::NewObject(std::string name, const std::shared_ptr<SceneData>& scene) {
    auto go = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = go.get();
    objects.emplace(raw->GetInstanceID(), std::move(go));
    raw->scene_ = scene;
    AddRoot(raw);
    return raw;
}

void World::AddRoot(SceneObject* go) {
    if (go->scene_) go->scene_->roots.push_back(go);
}

void World::RemoveRoot(SceneObject* go) {
    if (go->scene_) std::erase(go->scene_->roots, go);
}

void World::SetScene(SceneObject* go, const std::shared_ptr<SceneData>& scene) {
    go->scene_ = scene;
    for (Transform* child : go->transform_->children_) SetScene(child->owner_, scene);
}

Object* World::OwnAsset(std::unique_ptr<Object> asset) {
    Object* raw = asset.get();
    assets.emplace(raw->GetInstanceID(), std::move(asset));
    return raw;
}

void World::RegisterBehaviour(Behaviour* b) {
    b->slot_ = behaviours.size();
    behaviours.push_back({b, b->frameHooks_});
    pendingStart.emplace_back(b);
}

void World::UnregisterBehaviour(Behaviour* b) {
    if (b->slot_ < behaviours.size() && behaviours[b->slot_].behaviour == b) {
        behaviours[b->slot_].behaviour = nullptr;
        behaviourHoles = true;
    }
}

void World::Sync(Behaviour* b) {
    auto cell = b->AliveCell();
    SceneObject* go = b->owner_;
    if (!go || go->dying_) return;
    if (go->activeInHierarchy_ && !b->awoken_) {
        b->awoken_ = true;
        CallHook(b, [&] { b->Awake(); });
        if (!cell->alive) return;
    }
    bool want = b->awoken_ && go->activeInHierarchy_ && b->enabled_;
    if (want && !b->enableDelivered_) {
        b->enableDelivered_ = true;
        CallHook(b, [&] { b->OnEnable(); });
    } else if (!want && b->enableDelivered_) {
        b->enableDelivered_ = false;
        CallHook(b, [&] { b->OnDisable(); });
    }
}

void World::RefreshActive(SceneObject* root) {
    // Settle the flags of the whole subtree first, then deliver hooks, so that a hook that
    // changes the hierarchy sees consistent state.
    std::vector<SceneObject*> changed;
    std::function<void(SceneObject*)> settle = [&](SceneObject* go) {
        Transform* parent = go->transform_->parent_;
        bool now = go->activeSelf_ && (!parent || parent->owner_->activeInHierarchy_);
        if (now == go->activeInHierarchy_) return;
        go->activeInHierarchy_ = now;
        changed.push_back(go);
        for (Transform* child : go->transform_->children_) settle(child->owner_);
    };
    settle(root);
    if (buildDepth > 0) return;
    std::vector<Handle<Behaviour>> toSync;
    for (SceneObject* go : changed) {
        if (!go->activeInHierarchy_) {
            for (auto& c : go->components_)
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopRoutinesOf(b);
        }
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) toSync.emplace_back(b);
    }
    for (auto& h : toSync)
        if (Behaviour* b = h.Get()) Sync(b);
}

void World::WakeTree(SceneObject* root) {
    std::vector<Handle<Behaviour>> list;
    std::function<void(SceneObject*)> walk = [&](SceneObject* go) {
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
        for (Transform* child : go->transform_->children_) walk(child->owner_);
    };
    walk(root);
    for (auto& h : list)
        if (Behaviour* b = h.Get()) Sync(b);
}

void World::DestroyNow(Object* obj) {
    if (!obj || !obj->IsAlive()) return;
    if (auto* go = dynamic_cast<SceneObject*>(obj)) return DestroyObjectNow(go);
    if (auto* c = dynamic_cast<Component*>(obj)) return DestroyComponentNow(c);
    if (auto* bundle = dynamic_cast<AssetBundle*>(obj)) return bundle->Unload(false);
    auto it = assets.find(obj->GetInstanceID());
    if (it == assets.end()) return;
    auto owned = std::move(it->second);
    assets.erase(it);
    owned->MarkDead();
}

void World::DestroyObjectNow(SceneObject* root) {
    if (root->dying_) return;
    std::vector<SceneObject*> tree;
    std::function<void(SceneObject*)> collect = [&](SceneObject* go) {
        go->dying_ = true;
        tree.push_back(go);
        for (Transform* child : go->transform_->children_) collect(child->owner_);
    };
    collect(root);
    std::vector<Behaviour*> hooks;
    for (SceneObject* go : tree)
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) hooks.push_back(b);
    for (Behaviour* b : hooks) StopRoutinesOf(b);
    for (Behaviour* b : hooks)
        if (b->enableDelivered_) {
            b->enableDelivered_ = false;
            CallHook(b, [&] { b->OnDisable(); });
        }
    for (Behaviour* b : hooks)
        if (b->awoken_) CallHook(b, [&] { b->OnDestroy(); });
    // Hooks may have reparented objects out of the tree or in; only what was collected dies.
    Transform* parent = root->transform_->parent_;
    if (parent)
        std::erase(parent->children_, root->transform_);
    else
        RemoveRoot(root);
    for (SceneObject* go : tree) {
        for (Transform* child : go->transform_->children_)
            if (!child->owner_->dying_) {  // moved in by a hook: it survives as a root
                child->parent_ = nullptr;
                AddRoot(child->owner_);
            }
        for (auto& c : go->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) UnregisterBehaviour(b);
            c->MarkDead();
        }
        go->MarkDead();
    }
    for (SceneObject* go : tree) {
        auto it = objects.find(go->GetInstanceID());
        if (it == objects.end()) continue;
        auto owned = std::move(it->second);
        objects.erase(it);
        owned.reset();
    }
}

void World::DestroyComponentNow(Component* c) {
    SceneObject* go = c->owner_;
    if (go->dying_) return;  // dies with its object
    if (dynamic_cast<Transform*>(c)) {
        Debug::LogError("Destroying the transform component is not allowed.", go);
        return;
    }
    auto cell = c->AliveCell();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopRoutinesOf(b);
        if (b->enableDelivered_) {
            b->enableDelivered_ = false;
            CallHook(b, [&] { b->OnDisable(); });
        }
        if (!cell->alive) return;
        if (b->awoken_) CallHook(b, [&] { b->OnDestroy(); });
        if (!cell->alive) return;
        UnregisterBehaviour(b);
    }
    c->MarkDead();
    auto it = std::find_if(go->components_.begin(), go->components_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it != go->components_.end()) {
        auto owned = std::move(*it);
        go->components_.erase(it);
    }
}

void World::FlushDestroyQueue() {
    // OnDestroy may destroy more; those die in this pass too.
    for (int guard = 0; !destroyQueue.empty() && guard < 64; ++guard) {
        auto queue = std::move(destroyQueue);
        destroyQueue.clear();
        for (auto& h : queue)
            if (Object* o = h.Get()) DestroyNow(o);
    }
    if (!behaviourHoles) return;
    std::erase_if(behaviours, [](const BehaviourSlot& s) { return !s.behaviour; });
    for (std::size_t i = 0; i < behaviours.size(); ++i) behaviours[i].behaviour->slot_ = i;
    behaviourHoles = false;
}

// ---- scenes -------------------------------------------------------------------------------

void World::UnloadScene(const std::shared_ptr<SceneData>& scene) {
    std::vector<Handle<SceneObject>> roots(scene->roots.begin(), scene->roots.end());
    for (auto& h : roots)
        if (SceneObject* go = h.Get()) DestroyObjectNow(go);
    scene->roots.clear();
    scene->loaded = false;
    std::erase(scenes, scene);
    if (activeScene == scene) activeScene = scenes.empty() ? nullptr : scenes.front();
    sceneUnloaded.Raise(Scene(scene));
}

// ---- routines -----------------------------------------------------------------------------

RoutineRef World::StartRoutine(Behaviour* owner, Routine routine) {
    SceneObject* go = owner->owner_;
    if (!go || !go->activeInHierarchy_)
        throw common::InvalidOperationException("Routine couldn't be started because the scene object '" +
                                                owner->GetName() + "' is inactive!");
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++nextRoutineId;
    entry->frame = frame;
    entry->owner = owner;
    RoutineEntry* raw = entry.get();
    routines.push_back(std::move(entry));
    Resume(raw);
    return RoutineRef{raw->id};
}

void World::Resume(RoutineEntry* e) {
    e->running = true;
    e->frame.resume();
    e->running = false;
    auto& promise = e->frame.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
            Debug::LogException(ex, e->stopped ? nullptr : e->owner->owner_);
        } catch (...) {
            Debug::LogError("unknown exception in a routine", e->stopped ? nullptr : e->owner->owner_);
        }
        promise.error = nullptr;
    }
    if (e->stopped || e->frame.done()) {
        e->stopped = true;
        StopRoutine(e);
        return;
    }
    e->wait = promise.wait;
    e->suspendFrame = frameCount;
    e->suspendEndPhase = endPhases;
    e->resumeAt = time + promise.wait.seconds;
}

void World::StopRoutine(RoutineEntry* e) {
    e->stopped = true;
    if (e->running || e->finished) return;  // a running frame is destroyed once it yields
    e->finished = true;
    if (e->frame) e->frame.destroy();
    e->frame = {};
}

void World::StopRoutinesOf(const Behaviour* owner) {
    for (auto& r : routines)
        if (r->owner == owner && !r->finished) StopRoutine(r.get());
}

void World::RunRoutines(bool endOfFrame) {
    if (endOfFrame) ++endPhases;
    const std::size_t n = routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines[i].get();
        if (e->finished || e->stopped || e->running) continue;
        using K = WaitInstruction::Kind;
        bool due = false;
        if (endOfFrame)
            due = e->wait.kind == K::EndOfFrame && e->suspendEndPhase < endPhases;
        else if (e->wait.kind == K::NextFrame)
            due = e->suspendFrame < frameCount;
        else if (e->wait.kind == K::Seconds)
            due = e->suspendFrame < frameCount && time + 1e-9 >= e->resumeAt;
        if (due) Resume(e);
    }
    std::erase_if(routines, [](const auto& r) { return r->finished; });
}

// ---- frame --------------------------------------------------------------------------------

// Starts, in registration order, the behaviours that are due (also ones that appear during
// this pass); those still disabled or inactive wait for a later frame.
void World::RunStarts() {
    if (pendingStart.empty()) return;
    std::vector<Handle<Behaviour>> waiting;
    for (std::size_t i = 0; i < pendingStart.size(); ++i) {
        Behaviour* b = pendingStart[i].Get();
        if (!b || b->started_) continue;
        if (!b->enableDelivered_) {
            waiting.push_back(pendingStart[i]);
            continue;
        }
        b->started_ = true;
        CallHook(b, [&] { b->Start(); });
    }
    pendingStart = std::move(waiting);
}
template <class F>
void World::ForEachBehaviour(std::uint8_t hook, F&& f) {
    const std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n && i < behaviours.size(); ++i) {
        const BehaviourSlot& s = behaviours[i];
        if ((s.hooks & hook) && s.behaviour) f(s.behaviour);
    }
}

int World::AddLateFrame(std::function<void()> f) {
    // While the pass runs, lateFrame must not grow: that could move the running callback.
    auto& list = lateFrameDepth > 0 ? lateFrameAdded : lateFrame;
    list.push_back({++nextLateFrameId, std::move(f), false});
    return nextLateFrameId;
}

void World::RemoveLateFrame(int id) {
    std::erase_if(lateFrameAdded, [id](const auto& e) { return e.id == id; });
    if (lateFrameDepth == 0) {
        std::erase_if(lateFrame, [id](const auto& e) { return e.id == id; });
        return;
    }
    for (auto& e : lateFrame)
        if (e.id == id) e.removed = lateFrameRemoved = true;
}

void World::ClearLateFrame() {
    lateFrameAdded.clear();
    if (lateFrameDepth == 0) {
        lateFrame.clear();
        return;
    }
    for (auto& e : lateFrame) e.removed = lateFrameRemoved = true;
}

void World::RunLateFrame() {
    ++lateFrameDepth;
    const std::size_t n = lateFrame.size();
    for (std::size_t i = 0; i < n; ++i) {
        try {
            lateFrame[i].f();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::LogError("unknown exception in a late-frame callback");
        }
    }
    if (--lateFrameDepth > 0) return;
    if (lateFrameRemoved) {
        std::erase_if(lateFrame, [](const auto& e) { return e.removed; });
        lateFrameRemoved = false;
    }
    if (!lateFrameAdded.empty()) {
        for (auto& e : lateFrameAdded) lateFrame.push_back(std::move(e));
        lateFrameAdded.clear();
    }
}

void World::Step() {
    double now = clock->Seconds();
    unscaledDelta = std::max(0.0, now - lastSeconds);
    lastSeconds = now;
    delta = unscaledDelta * timeScale;
    time += delta;
    unscaledTime += unscaledDelta;
    ++frameCount;

    // 1. operations
    {
        auto ops = operations;
        for (auto& op : ops)
            if (op->Step()) std::erase(operations, op);
    }
    // 2. start
    RunStarts();
    // 3. fixed steps
    accumulator += delta;
    while (fixedDelta > 0 && accumulator + 1e-9 >= fixedDelta) {
        accumulator -= fixedDelta;
        inFixedStep = true;
        ForEachBehaviour(kFixedUpdateHook, [](Behaviour* b) {
            if (b->started_ && b->enableDelivered_) CallHook(b, [&] { b->FixedUpdate(); });
        });
        inFixedStep = false;
    }
    // 4. frame hooks
    ForEachBehaviour(kUpdateHook, [](Behaviour* b) {
        if (b->started_ && b->enableDelivered_) CallHook(b, [&] { b->Update(); });
    });
    ForEachBehaviour(kLateUpdateHook, [](Behaviour* b) {
        if (b->started_ && b->enableDelivered_) CallHook(b, [&] { b->LateUpdate(); });
    });
    // 5. routines of the next frame and of seconds
    RunRoutines(false);
    // 6. late-frame callbacks
    RunLateFrame();
    // 7. end of frame
    RunRoutines(true);
    // 8. destruction
    FlushDestroyQueue();
}

}  // namespace engine::detail
