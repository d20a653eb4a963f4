/*
 * Creates scene objects, attaches their components and looks up both by name. World owns the
 * objects and each object owns its components, the first of which is the Transform made in the
 * constructor. Attaching a Behaviour registers it with World and, outside a build, can run its
 * Awake and OnEnable before the call returns. Changes of activity are handed to World, which works
 * out their effect on the subtree.
 */
#include <typeindex>

#include "World.h"
#include "engine/Behaviour.h"
#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"

namespace engine {

using detail::World;

SceneObject::SceneObject(std::string name) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    // This plain pointer stays valid for the object's life, because World refuses to destroy a
    // transform component on its own.
    transform_ = t.get();
    t->owner_ = this;
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Components die with their object; their handles test null from here on.
    for (auto& c : components_) c->MarkDead();
}

Handle<SceneObject> SceneObject::Create(std::string name) {
    auto& w = World::Instance();
    return Handle<SceneObject>(w.NewObject(std::move(name), w.activeScene()));
}

Handle<Component> SceneObject::GetComponentByName(std::string_view typeName) const {
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeName);
    if (!entry) return {};
    for (const auto& c : components_) {
        const Component& component = *c;
        // The exact dynamic type must match: asking for a base type doesn't find a component of a
        // derived type.
        if (component.IsAlive() && std::type_index(typeid(component)) == entry->type)
            return Handle<Component>(c.get());
    }
    return {};
}

Handle<SceneObject> SceneObject::Find(std::string_view name) {
    auto& w = World::Instance();
    auto search = [&](const detail::SceneData& s) -> SceneObject* {
        SceneObject* hit = nullptr;
        for (SceneObject* root : s.roots) {
            World::WalkTree(root, [&](SceneObject* go) {
                // Below an inactive object nothing is active in the hierarchy, so the whole
                // subtree can be skipped.
                if (!go->activeInHierarchy_) return World::Walk::Skip;
                if (go->GetName() != name) return World::Walk::Descend;
                hit = go;
                return World::Walk::Stop;
            });
            if (hit) break;
        }
        return hit;
    };
    // Loaded scenes are searched in list order and the kept scene last, so a loaded scene's object
    // wins over a kept one of the same name.
    for (auto& s : w.scenes())
        if (SceneObject* hit = search(*s)) return Handle<SceneObject>(hit);
    if (SceneObject* hit = search(*w.keptScene())) return Handle<SceneObject>(hit);
    return {};
}

bool SceneObject::VisitTree(bool includeInactive, const std::function<bool(const SceneObject&)>& f) const {
    bool finished = true;
    World::WalkTree(const_cast<SceneObject*>(this), [&](SceneObject* go) {
        // With includeInactive false and this object inactive, f is never called and the result is
        // still true: false only means that f ended the walk.
        if (!includeInactive && !go->activeInHierarchy_) return World::Walk::Skip;
        if (f(*go)) return World::Walk::Descend;
        finished = false;
        return World::Walk::Stop;
    });
    return finished;
}

Handle<Transform> SceneObject::transform() const {
    return Handle<Transform>(transform_);
}

void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // This is only the object's own flag. Below an inactive parent, the object stays inactive in
    // the hierarchy even when it is set to true.
    activeSelf_ = value;
    World::Instance().RefreshActive(this);
}

Scene SceneObject::scene() const {
    return Scene(scene_);
}

Handle<Component> SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw common::ArgumentNullException("component");
    if (dynamic_cast<Transform*>(component.get()))
        throw common::InvalidOperationException("a scene object has exactly one transform");
    Component* raw = component.get();
    Attach(std::move(component));
    return Handle<Component>(raw);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    // An object that is being destroyed has already collected the behaviours whose hooks it will
    // call, so a late component would miss its own.
    if (!IsAlive() || dying_) throw common::NullReferenceException();
    Component* raw = component.get();
    // The owner must be set before Sync, which does nothing for a behaviour without one.
    raw->owner_ = this;
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        auto& w = World::Instance();
        w.RegisterBehaviour(b);
        // During a build the hooks wait until the tree is complete; for a loaded scene, WakeTree
        // delivers them.
        if (!w.isBuilding()) w.Sync(b);
    }
}

}  // namespace engine
