// Objects, scene objects, components and behaviours.
#include <engine/Assets.h>
#include <engine/Behaviour.h>
#include <engine/ComponentRegistry.h>
#include <engine/SceneObject.h>
#include <engine/Transform.h>

#include "Description.h"
#include "World.h"

#include <unordered_map>

namespace engine {

using detail::World;

namespace {
// Ids count up from 1 for the whole run, so 0 does not come up as a first id and the id of a
// destroyed object is not handed out again.
int NextInstanceId() {
    static int next = 0;
    return ++next;
}
}  // namespace

// The cell is a separate shared allocation, so whoever still holds it can read the alive flag
// after the object's own memory is gone.
Object::Object() : instanceId_(NextInstanceId()), cell_(std::make_shared<detail::AliveCell>()) {}
Object::~Object() {
    cell_->alive = false;
}

// Queues the handle instead of destroying on the spot; a handle that is already null is ignored.
// The destroyQueued_ flag keeps a scene object from being queued twice. Other objects have no such
// flag here, so the same component can sit in the queue more than once.
void Object::Destroy(const Handle<Object>& obj) {
    Object* o = obj.Get();
    if (!o) return;
    if (auto* go = dynamic_cast<SceneObject*>(o)) {
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
    }
    World::Get().destroyQueue.push_back(obj);
}

void Object::DestroyImmediate(const Handle<Object>& obj) {
    if (Object* o = obj.Get()) World::Get().DestroyNow(o);
}

// Moves a whole tree, not just the given object: from a hand under an arm under a player, the
// climb ends at the player, and that root is what changes scene. An object that is already in the
// kept scene is left as it is.
void Object::KeepAcrossScenes(const Handle<Object>& obj) {
    Object* o = obj.Get();
    // A dynamic_cast of a null pointer gives null, so an empty handle falls through both casts to
    // the return below, as does a component without an owner.
    SceneObject* go = dynamic_cast<SceneObject*>(o);
    if (auto* c = dynamic_cast<Component*>(o)) go = c->sceneObject().Get();
    if (!go) return;
    Transform* root = &go->transformRef();
    while (root->parent().Get()) root = root->parent().Get();
    SceneObject* top = root->sceneObject().Get();
    auto& w = World::Get();
    if (top->scene().data() == w.keptScene) return;
    // The object leaves the old root list while it still belongs to the old scene, and joins the
    // new list only once its scene has been switched.
    w.RemoveRoot(top);
    w.SetScene(top, w.keptScene);
    w.AddRoot(top);
}

// ---- SceneObject ---------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) {
    // The transform becomes components_[0], which CloneTree relies on when it starts copying at
    // index 1. Its owner is set by hand because AddComponent refuses transforms. The raw
    // transform_ stays valid after the move, since only ownership changes hands.
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    components_.push_back(std::move(t));
}

// This body runs before the vector destroys its elements, so every component is marked dead before
// the first of them is freed.
SceneObject::~SceneObject() {
    // Components die with their object; their handles test null from here on.
    for (auto& c : components_) c->MarkDead();
}

Handle<SceneObject> SceneObject::Create(std::string name) {
    auto& w = World::Get();
    return Handle<SceneObject>(w.NewObject(std::move(name), w.activeScene));
}

namespace {
// Searches depth first, parent before children and children in order. An inactive object ends its
// branch, so an active child below it is not found either.
SceneObject* FindIn(SceneObject* go, std::string_view name) {
    if (!go->activeInHierarchy()) return nullptr;
    if (go->GetName() == name) return go;
    auto& t = go->transformRef();
    for (int i = 0; i < t.childCount(); ++i)
        if (SceneObject* hit = FindIn(t.GetChild(i)->sceneObject().Get(), name)) return hit;
    return nullptr;
}
}  // namespace

// Loaded scenes are searched in list order and the kept scene last, so when a name occurs in both,
// the object in the loaded scene wins.
Handle<SceneObject> SceneObject::Find(std::string_view name) {
    auto& w = World::Get();
    auto search = [&](const detail::SceneData& s) -> SceneObject* {
        for (SceneObject* root : s.roots)
            if (SceneObject* hit = FindIn(root, name)) return hit;
        return nullptr;
    };
    for (auto& s : w.scenes)
        if (SceneObject* hit = search(*s)) return Handle<SceneObject>(hit);
    if (SceneObject* hit = search(*w.keptScene)) return Handle<SceneObject>(hit);
    return {};
}

// False means that f asked to stop, and it travels up through each level to end the walk. A
// skipped inactive branch returns true, so its siblings are still visited.
bool SceneObject::VisitTree(bool includeInactive, const std::function<bool(const SceneObject&)>& f) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!f(*this)) return false;
    for (Transform* child : transform_->children_)
        if (!child->owner_->VisitTree(includeInactive, f)) return false;
    return true;
}

Handle<Transform> SceneObject::transform() const {
    return Handle<Transform>(transform_);
}

void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    World::Get().RefreshActive(this);
}

Scene SceneObject::scene() const {
    return Scene(scene_);
}

Handle<Component> SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw common::ArgumentNullException("component");
    if (dynamic_cast<Transform*>(component.get()))
        throw common::InvalidOperationException("a scene object has exactly one transform");
    // Taken before the move, because the unique_ptr is empty once Attach has the component.
    Component* raw = component.get();
    Attach(std::move(component));
    return Handle<Component>(raw);
}

// Owner and list entry are set before the behaviour is registered and synced, so the world meets
// it fully attached. A dead or dying object takes no more components.
void SceneObject::Attach(std::unique_ptr<Component> component) {
    if (!IsAlive() || dying_) throw common::NullReferenceException();
    Component* raw = component.get();
    raw->owner_ = this;
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        auto& w = World::Get();
        w.RegisterBehaviour(b);
        // Inside a build the sync is put off, since fields may not be copied yet; Instantiate
        // wakes the tree when it is complete.
        if (w.buildDepth == 0) w.Sync(b);
    }
}

// ---- Component / Behaviour ----------------------------------------------------------------

Handle<Transform> Component::transform() const {
    return owner_ ? owner_->transform() : Handle<Transform>();
}

const std::string& Component::GetName() const {
    // The method returns a reference, so the empty name for an ownerless component has to outlive
    // the call.
    static const std::string none;
    return owner_ ? owner_->GetName() : none;
}

void Component::SetName(std::string name) {
    if (owner_) owner_->SetName(std::move(name));
}

// Routine entries point to their owner with a raw pointer, so they must be stopped before this
// behaviour's memory goes.
Behaviour::~Behaviour() {
    auto& w = World::Get();
    w.UnregisterBehaviour(this);
    w.StopRoutinesOf(this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (World::Get().buildDepth == 0) World::Get().Sync(this);
}

// Reads what has been delivered instead of combining enabled_ with the owner's state, so
// SetEnabled during a build does not change the answer by itself.
bool Behaviour::isActiveAndEnabled() const {
    return enableDelivered_;
}

RoutineRef Behaviour::StartRoutine(Routine routine) {
    if (!IsAlive()) throw common::NullReferenceException();
    return World::Get().StartRoutine(this, std::move(routine));
}

// Both id and owner must match, so a reference to another behaviour's routine does nothing here.
void Behaviour::StopRoutine(RoutineRef routine) {
    for (auto& r : World::Get().routines)
        if (r->id == routine.id && r->owner == this) World::Get().StopRoutine(r.get());
}

void Behaviour::StopAllRoutines() {
    World::Get().StopRoutinesOf(this);
}

// ---- Instantiate --------------------------------------------------------------------------

namespace {
// Leads references inside the copied tree to the copies and leaves the others alone: a field that
// points to a copied child gets the child's copy, while one that points outside the tree still
// names the same object.
class TreeCopyMap final : public CopyMap {
  public:
    std::unordered_map<Object*, Object*> map;
    Object* Map(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// A copied component, with the registry entry that copies its fields once the tree is made.
struct CopiedComponent {
    const Component* from;
    Component* to;
    const ComponentRegistry::Entry* entry;
};

// First pass of a copy: makes the objects and components and records each pair, but copies no
// registered fields. A component on the root may refer to the last child, whose copy exists only
// when the recursion has ended.
SceneObject* CloneTree(SceneObject& src, Transform* parent, TreeCopyMap& map,
                       std::vector<CopiedComponent>& copied) {
    auto& w = World::Get();
    std::shared_ptr<detail::SceneData> scene = parent ? parent->sceneObject()->scene().data() : w.activeScene;
    SceneObject* copy = w.NewObject(src.GetName(), scene);
    // Recorded straight after creation, so that Instantiate can find and destroy the root if a
    // later step throws.
    map.map[&src] = copy;
    Transform& st = src.transformRef();
    Transform& ct = copy->transformRef();
    map.map[&st] = &ct;
    ct.SetLocalPosition(st.localPosition());
    ct.SetLocalRotation(st.localRotation());
    ct.SetLocalScale(st.localScale());
    if (parent) ct.SetParent(Handle<Transform>(parent), false);
    copy->SetActive(src.activeSelf());
    // Index 0 is the transform, which the new object already has and whose values were copied
    // above.
    for (std::size_t i = 1; i < src.componentCount(); ++i) {
        Component* c = src.componentAt(i);
        if (!c->IsAlive()) continue;
        const auto* entry = ComponentRegistry::FindByType(typeid(*c));
        if (!entry)
            throw common::InvalidOperationException(
                std::string("cannot copy a component of unregistered class ") + typeid(*c).name());
        Handle<Component> made = copy->AddComponent(entry->make());
        if (auto* b = dynamic_cast<Behaviour*>(c)) static_cast<Behaviour&>(*made).SetEnabled(b->enabled());
        map.map[c] = made.Get();
        copied.push_back({c, made.Get(), entry});
    }
    for (int i = 0; i < st.childCount(); ++i) CloneTree(*st.GetChild(i)->sceneObject(), &ct, map, copied);
    return copy;
}
}  // namespace

Handle<SceneObject> Object::Instantiate(const Handle<Object>& original) {
    return Instantiate(original, nullptr);
}

// A template is built from its description, and a component stands for its whole scene object.
// Unlike Destroy, a null original throws.
Handle<SceneObject> Object::Instantiate(const Handle<Object>& original, const Handle<Transform>& parent) {
    Object* o = original.Get();
    if (!o) throw common::ArgumentException("The Object you want to instantiate is null.");
    if (auto* t = dynamic_cast<Template*>(o)) return detail::InstantiateTemplate(*t, parent.Get());
    SceneObject* src = dynamic_cast<SceneObject*>(o);
    if (auto* c = dynamic_cast<Component*>(o)) src = c->sceneObject().Get();
    if (!src) throw common::ArgumentException("only templates and scene objects can be instantiated");
    auto& w = World::Get();
    TreeCopyMap map;
    std::vector<CopiedComponent> copied;
    SceneObject* copy = nullptr;
    // A depth instead of a flag, so that a build nested in another does not end the outer one.
    ++w.buildDepth;
    try {
        copy = CloneTree(*src, parent.Get(), map, copied);
        // Second pass, run when the map holds the whole tree.
        for (const auto& p : copied) p.entry->copyFields(*p.from, *p.to, map);
    } catch (...) {
        // Lowered on this path too, or behaviours attached later would stay unsynced.
        --w.buildDepth;
        // The tree may be half made; the original's copy is its root.
        if (auto it = map.map.find(src); it != map.map.end())
            w.DestroyObjectNow(static_cast<SceneObject*>(it->second));
        throw;
    }
    // The build must be over and the active state settled before the tree is woken.
    --w.buildDepth;
    w.RefreshActive(copy);
    w.WakeTree(copy);
    return Handle<SceneObject>(copy);
}

}  // namespace engine
