/*
 * Owns the objects, assets, scenes, routines and pending operations, and advances them one frame
 * at a time in Step. A registered behaviour gets Awake and OnEnable from Sync, Start from
 * RunStarts, and then its frame hooks from RunHook. Any hook may destroy or create objects, so
 * code that calls hooks keeps handles, alive cells or indices across the call instead of relying
 * on plain pointers. Removed behaviours leave holes in the hook lists, which are closed at the end
 * of the frame.
 */
#include "World.h"

#include <algorithm>

#include "Paths.h"
#include "engine/AssetBundle.h"
#include "engine/Debug.h"

namespace engine::detail {

World& World::Instance() {
    static World world;
    return world;
}

World::World() {
    // Reset also does the first setup: it creates the kept scene and an active scene, and installs
    // a real clock as none is set yet.
    Reset();
}

World::~World() {
    // At process exit: free everything without running hooks, which may reach statics that
    // are already gone.
    routines_.StopAll();
    objects_.clear();
    assets_.clear();
}

void World::InstallClock(std::shared_ptr<IClock> c) {
    clock_ = c ? std::move(c) : std::make_shared<RealClock>();
    // Both marks are taken from the new clock. Otherwise the next delta would be the difference
    // between two unrelated origins.
    time_.startSeconds = lastSeconds_ = clock_->Seconds();
}

void World::Reset() {
    // Tear down with hooks, as at the end of the program; routines first so none resumes.
    routines_.StopAll();
    // Loops over a copy, so the pass stays valid if unloading takes a bundle off the list.
    for (auto* b : std::vector<AssetBundle*>(bundles_)) b->Unload(true);
    // Destroying a root takes its subtree along, so only roots are collected. They are held as
    // handles because one root's hooks may destroy another.
    std::vector<Handle<SceneObject>> roots;
    for (auto& [id, go] : objects_)
        if (!go->transform_->parent_) roots.emplace_back(go.get());
    for (auto& h : roots)
        if (h) DestroyObjectNow(h.Get());
    for (auto& [id, a] : assets_) {
        (void)id;
        // All assets are marked before the first is freed, so handles from one to another already
        // test null.
        a->MarkDead();
    }
    assets_.clear();
    objects_.clear();
    behaviours_ = {};
    for (auto& hook : hookLists_) hook = {};
    pendingStart_.clear();
    destroyQueue_.clear();
    operations_.clear();
    bundles_.clear();
    resourcesCache_.clear();
    resourcesFolder_.clear();
    sceneSources_.clear();
    sceneLoaded_.Clear();
    sceneUnloaded_.Clear();
    // Scene handles kept by callers share this data; clearing the flag makes their IsValid false.
    for (auto& s : scenes_) s->loaded = false;
    scenes_.clear();
    if (keptScene_) keptScene_->loaded = false;
    lateFrame_.Clear();
    buildDepth_ = 0;
    time_.time = time_.unscaledTime = time_.delta = time_.unscaledDelta = accumulator_ = 0;
    time_.timeScale = 1;
    time_.fixedDelta = 0.02f;
    time_.frameCount = 0;
    time_.inFixedStep = false;
    quitting_ = false;
    keptScene_ = std::make_shared<SceneData>();
    // The id counter isn't reset, so scenes made after a reset don't reuse the ids of earlier
    // ones.
    keptScene_->id = ++nextSceneId_;
    keptScene_->name = keptScene_->path = "KeepAcrossScenes";
    activeScene_ = NewScene("Untitled");
    scenes_.push_back(activeScene_);
    // Keeps the current clock but measures startup time and the next delta from now.
    InstallClock(clock_);
}

std::shared_ptr<SceneData> World::NewScene(std::string path) {
    auto s = std::make_shared<SceneData>();
    s->id = ++nextSceneId_;
    // The name must be taken before the next line moves the path away. The new scene isn't in
    // scenes_ yet; adding it is up to the caller.
    s->name = LastSegment(path);
    s->path = std::move(path);
    return s;
}

// ---- objects -------------------------------------------------------------------------------

SceneObject* World::NewObject(std::string name, const std::shared_ptr<SceneData>& scene) {
    auto go = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = go.get();
    objects_.emplace(raw->GetInstanceID(), std::move(go));
    raw->scene_ = scene;
    // Comes after scene_ is set, since AddRoot does nothing for an object without a scene.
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
    // Only the scene pointers change here; SetParent looks after the root lists.
    WalkTree(go, [&](SceneObject* each) {
        each->scene_ = scene;
        return Walk::Descend;
    });
}

Object* World::OwnAsset(std::unique_ptr<Object> asset) {
    Object* raw = asset.get();
    assets_.emplace(raw->GetInstanceID(), std::move(asset));
    return raw;
}

std::unique_ptr<Object> World::ReleaseAsset(const Object* asset) {
    auto it = assets_.find(asset->GetInstanceID());
    // Null means that World doesn't own this object as an asset. Otherwise ownership passes to the
    // caller, and the object stays alive while the caller holds it.
    if (it == assets_.end()) return nullptr;
    auto owned = std::move(it->second);
    assets_.erase(it);
    return owned;
}

void World::RegisterBehaviour(Behaviour* b) {
    behaviours_.Add(b, b->slot_);
    // Bit i of the mask enters the behaviour in hook list i, and Step runs list 0 for FixedUpdate,
    // 1 for Update and 2 for LateUpdate. A mask of 6 therefore means Update and LateUpdate.
    for (int i = 0; i < kFrameHookCount; ++i)
        if (b->frameHooks_ & (1u << i)) hookLists_[i].Add(b, b->hookSlots_[i]);
    pendingStart_.emplace_back(b);
}

void World::UnregisterBehaviour(Behaviour* b) {
    behaviours_.Remove(b, b->slot_);
    for (int i = 0; i < kFrameHookCount; ++i) hookLists_[i].Remove(b, b->hookSlots_[i]);
}

template <class SlotOf>
void World::Slots::Compact(SlotOf slotOf) {
    if (!holes) return;
    std::erase(list, nullptr);
    // Closing holes shifts the later entries, so each behaviour's stored index is rewritten.
    // slotOf picks the right one, since a behaviour has a separate slot for every list.
    for (std::size_t i = 0; i < list.size(); ++i) slotOf(list[i]) = static_cast<std::uint32_t>(i);
    holes = false;
}

// Compares what the behaviour has been told with its present state and delivers the difference, so
// repeated calls are harmless. The flags change before each hook runs, because a hook may lead
// back here for the same behaviour and must not be delivered twice.
void World::Sync(Behaviour* b) {
    auto cell = b->AliveCell();
    SceneObject* go = b->owner_;
    if (!go || go->dying_) return;
    if (go->activeInHierarchy_ && !b->awoken_) {
        b->awoken_ = true;
        CallHook(b, [&] { b->Awake(); });
        // Awake may have destroyed the behaviour. The cell was fetched beforehand so that this can
        // be tested without touching b.
        if (!cell->alive) return;
    }
    // Worked out after Awake, which may have disabled the behaviour or deactivated its object.
    // Awake itself runs even for a disabled behaviour.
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
    WalkTree(root, [&](SceneObject* go) {
        Transform* parent = go->transform_->parent_;
        bool now = go->activeSelf_ && (!parent || parent->owner_->activeInHierarchy_);
        // Children depend on this flag alone among their ancestors' state, so if it hasn't
        // changed, nothing below can have changed either.
        if (now == go->activeInHierarchy_) return Walk::Skip;
        go->activeInHierarchy_ = now;
        changed.push_back(go);
        return Walk::Descend;
    });
    // While a tree is being built only the flags are kept right; the hooks follow once it is
    // complete.
    if (buildDepth_ > 0) return;
    std::vector<Handle<Behaviour>> toSync;
    for (SceneObject* go : changed) {
        // Deactivating an object ends its behaviours' routines. Merely disabling a behaviour goes
        // through Sync, which leaves them running.
        if (!go->activeInHierarchy_) {
            for (auto& c : go->components_)
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopRoutinesOf(b);
        }
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) toSync.emplace_back(b);
    }
    // An earlier hook may have destroyed a later behaviour, so each handle is tested just before
    // use.
    for (auto& h : toSync)
        if (Behaviour* b = h.Get()) Sync(b);
}

void World::WakeTree(SceneObject* root) {
    std::vector<Handle<Behaviour>> list;
    WalkTree(root, [&](SceneObject* go) {
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
        return Walk::Descend;
    });
    for (auto& h : list)
        if (Behaviour* b = h.Get()) Sync(b);
}

// Sends each kind of object to its own teardown; what is neither scene object, component nor
// bundle is treated as an asset. Null or already dead input is ignored.
void World::DestroyNow(Object* obj) {
    if (!obj || !obj->IsAlive()) return;
    if (auto* go = dynamic_cast<SceneObject*>(obj)) return DestroyObjectNow(go);
    if (auto* c = dynamic_cast<Component*>(obj)) return DestroyComponentNow(c);
    if (auto* bundle = dynamic_cast<AssetBundle*>(obj)) return bundle->Unload(false);
    if (auto owned = ReleaseAsset(obj)) owned->MarkDead();
}

void World::DestroyObjectNow(SceneObject* root) {
    if (root->dying_) return;
    std::vector<SceneObject*> tree;
    WalkTree(root, [&](SceneObject* go) {
        // Marks the whole tree before any hook runs. From then on nested destroy calls on its
        // objects or components return at once and Attach refuses new components, so the plain
        // pointers collected below stay valid.
        go->dying_ = true;
        tree.push_back(go);
        return Walk::Descend;
    });
    std::vector<Behaviour*> hooks;
    for (SceneObject* go : tree)
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) hooks.push_back(b);
    for (Behaviour* b : hooks) StopRoutinesOf(b);
    // Every OnDisable is delivered before the first OnDestroy, so no behaviour is destroyed while
    // another in the tree still counts as enabled.
    for (Behaviour* b : hooks)
        if (b->enableDelivered_) {
            b->enableDelivered_ = false;
            CallHook(b, [&] { b->OnDisable(); });
        }
    // A behaviour whose Awake never ran, for instance on an object that was never active, gets no
    // OnDestroy.
    for (Behaviour* b : hooks)
        if (b->awoken_) CallHook(b, [&] { b->OnDestroy(); });
    // Hooks may have reparented objects out of the tree or in; only what was collected dies.
    Transform* parent = root->transform_->parent_;
    if (parent)
        std::erase(parent->children_, root->transform_);
    else
        RemoveRoot(root);
    // The whole tree is unregistered and marked dead before anything is freed, so no handle still
    // reports a live object while its neighbours disappear.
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
    // RunHook compares this counter to learn whether a hook has freed anything.
    ++freed_;
    for (SceneObject* go : tree) {
        auto it = objects_.find(go->GetInstanceID());
        if (it == objects_.end()) continue;
        // The object is taken out and its map entry erased before it is freed, so its destructor
        // runs with the map already in order.
        auto owned = std::move(it->second);
        objects_.erase(it);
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
    // Either hook may destroy this component or its object. The cell tells so after each call, and
    // the function then leaves without touching c again.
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
    // Searched for only now, because the hooks may have added or removed components and shifted
    // the positions.
    auto it = std::find_if(go->components_.begin(), go->components_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it != go->components_.end()) {
        ++freed_;
        // Moved out first, so the component is freed after the vector has closed the gap.
        auto owned = std::move(*it);
        go->components_.erase(it);
    }
}

void World::FlushDestroyQueue() {
    // OnDestroy may destroy more; those die in this pass too.
    for (int guard = 0; !destroyQueue_.empty() && guard < 64; ++guard) {
        // Hooks add to destroyQueue_ while this batch is being worked off, so the batch is moved
        // aside. After 64 rounds the rest waits for the next frame, so that objects which keep
        // queuing others can't hang this one.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& h : queue)
            if (Object* o = h.Get()) DestroyNow(o);
    }
    // The lists are compacted here, after the frame's hook passes, because moving entries during a
    // pass would make it skip some.
    behaviours_.Compact([](Behaviour* b) -> std::uint32_t& { return b->slot_; });
    hookLists_[0].Compact([](Behaviour* b) -> std::uint32_t& { return b->hookSlots_[0]; });
    hookLists_[1].Compact([](Behaviour* b) -> std::uint32_t& { return b->hookSlots_[1]; });
    hookLists_[2].Compact([](Behaviour* b) -> std::uint32_t& { return b->hookSlots_[2]; });
}

// ---- scenes --------------------------------------------------------------------------------

void World::UnloadScene(const std::shared_ptr<SceneData>& scene) {
    // Each destroyed root removes itself from scene->roots, so the loop needs its own list.
    std::vector<Handle<SceneObject>> roots(scene->roots.begin(), scene->roots.end());
    for (auto& h : roots)
        if (SceneObject* go = h.Get()) DestroyObjectNow(go);
    scene->roots.clear();
    scene->loaded = false;
    std::erase(scenes_, scene);
    // The first scene still loaded takes over. In a Single load the new scene is already active,
    // so this doesn't apply.
    if (activeScene_ == scene) activeScene_ = scenes_.empty() ? nullptr : scenes_.front();
    sceneUnloaded_.Raise(Scene(scene));
}

bool World::SetActiveScene(const std::shared_ptr<SceneData>& scene) {
    if (!scene || !scene->loaded || scene == keptScene_) return false;
    activeScene_ = scene;
    return true;
}

void World::AddLoadedScene(const std::shared_ptr<SceneData>& scene, const std::vector<SceneObject*>& roots,
                           LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        // Objects that the old scenes' hooks create while they die land in the new one.
        activeScene_ = scene;
        // UnloadScene erases from scenes_, hence the copy. The new scene joins the list only
        // afterwards, so it isn't unloaded with the old ones.
        auto old = scenes_;
        for (auto& s : old) UnloadScene(s);
    }
    scenes_.push_back(scene);
    if (!activeScene_) activeScene_ = scene;
    // Hooks run last, so that Awake and OnEnable find their scene in the list and, after a Single
    // load, active.
    for (SceneObject* go : roots) WakeTree(go);
}

std::optional<SceneFile> World::FindSceneFile(const std::string& sceneName) const {
    // Sources are asked in list order, and the first that has the scene hides the same name in
    // later ones.
    for (auto& source : sceneSources_)
        if (auto file = source->Find(sceneName)) return file;
    return std::nullopt;
}

// ---- resources ----------------------------------------------------------------------------

void World::SetResourcesFolder(std::string folder) {
    resourcesFolder_ = std::move(folder);
    // The cached entries came from the previous folder and would answer for the new one.
    resourcesCache_.clear();
}

Handle<Object> World::CachedResource(const std::string& key) const {
    auto it = resourcesCache_.find(key);
    return it == resourcesCache_.end() ? Handle<Object>() : it->second;
}

// ---- routines -----------------------------------------------------------------------------

RoutineRef World::StartRoutine(Behaviour* owner, Routine routine) {
    // Waits are measured in scaled time, so a time scale of 0 also holds back routines that wait
    // for seconds.
    return routines_.Start(owner, std::move(routine), time_.frameCount, time_.time);
}

// ---- frame --------------------------------------------------------------------------------

// Starts, in registration order, the behaviours that are due (also ones that appear during
// this pass); those still disabled or inactive wait for a later frame. The list is compacted in
// place (kept <= i), so that a frame with behaviours waiting allocates nothing.
void World::RunStarts() {
    if (pendingStart_.empty()) return;
    std::size_t kept = 0;
    // The size is read on every turn because Start may add behaviours, and those are started in
    // this same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i].Get();
        if (!b || b->started_) continue;
        if (!b->enableDelivered_) {
            // With A waiting, B due and C waiting, A stays at 0, B is started and C moves to 1;
            // the final resize leaves two entries.
            if (kept != i) pendingStart_[kept] = std::move(pendingStart_[i]);
            ++kept;
            continue;
        }
        b->started_ = true;
        CallHook(b, [&] { b->Start(); });
    }
    // A reset inside Start may have emptied the list, and min keeps the resize from growing it
    // again with empty handles.
    pendingStart_.resize(std::min(kept, pendingStart_.size()));
}

template <int Index, void (Behaviour::*Hook)()>
void World::RunHook() {
    // A hook may add behaviours (the list grows and may move) or remove them (a hole): the list is
    // read afresh after every call, and a reset of the world inside a hook ends the pass.
    const std::vector<Behaviour*>& list = hookLists_[Index].list;
    // Behaviours added by a hook lie beyond n and have their first turn in a later pass.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        Behaviour* b = list[i];
        // Skips holes, behaviours whose Start hasn't run and those that are disabled at this
        // moment.
        if (!b || !b->started_ || !b->enableDelivered_) continue;
        // If the count has changed after the hook, b itself may be gone, so its owner must not be
        // read for the log.
        const std::uint64_t freed = freed_;
        // The hook may have destroyed its own object at once: then the entry has no context.
        LogWhatItThrows(
            "a component hook", [&] { (b->*Hook)(); },
            [&]() -> const Object* { return freed_ == freed ? b->owner_ : nullptr; });
    }
}

template <class F>
void World::ForEachActive(F&& f) {
    // Collects first and calls afterwards, since hooks may change the behaviour list. One that is
    // destroyed meanwhile is skipped, but one that is only disabled is still called.
    std::vector<Handle<Behaviour>> list;
    for (Behaviour* b : behaviours_.list)
        if (b && b->isActiveAndEnabled()) list.emplace_back(b);
    for (auto& h : list)
        if (Behaviour* b = h.Get()) CallHook(b, [&] { f(b); });
}

void World::DeliverPause(bool paused) {
    ForEachActive([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}
void World::DeliverFocus(bool focused) {
    ForEachActive([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
}
void World::DeliverQuit() {
    ForEachActive([](Behaviour* b) { b->OnApplicationQuit(); });
    quitting_ = true;
}

void World::Step() {
    double now = clock_->Seconds();
    // A clock that runs backwards counts as standing still, so a frame's delta is never negative.
    time_.unscaledDelta = std::max(0.0, now - lastSeconds_);
    lastSeconds_ = now;
    time_.delta = time_.unscaledDelta * time_.timeScale;
    time_.time += time_.delta;
    time_.unscaledTime += time_.unscaledDelta;
    ++time_.frameCount;

    // 1. operations
    if (!operations_.empty()) {
        // Works on a copy, because a step may queue further operations; those get their first step
        // in the next frame.
        auto ops = operations_;
        for (auto& op : ops)
            if (op->Step()) std::erase(operations_, op);
    }
    // 2. start
    RunStarts();
    // 3. fixed steps
    accumulator_ += time_.delta;
    // With a step of 0.02 and 0.05 accumulated, the hook runs twice and about 0.01 is carried into
    // the next frame. The 1e-9 keeps rounding from putting off a step that is due.
    while (time_.fixedDelta > 0 && accumulator_ + 1e-9 >= time_.fixedDelta) {
        accumulator_ -= time_.fixedDelta;
        // While this is set, Time::deltaTime reports the fixed step instead of the frame's delta.
        time_.inFixedStep = true;
        RunHook<0, &Behaviour::FixedUpdate>();
        time_.inFixedStep = false;
    }
    // 4. frame hooks
    RunHook<1, &Behaviour::Update>();
    // A separate pass, so every Update of the frame is done before the first LateUpdate.
    RunHook<2, &Behaviour::LateUpdate>();
    // 5. routines of the next frame and of seconds
    routines_.Run(false, time_.frameCount, time_.time);
    // 6. late-frame callbacks
    lateFrame_.Run();
    // 7. end of frame
    routines_.Run(true, time_.frameCount, time_.time);
    // 8. destruction
    FlushDestroyQueue();
}

}  // namespace engine::detail
