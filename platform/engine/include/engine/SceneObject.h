#pragma once
// A scene object: a name, an active flag, one transform and its components. The engine owns
// it; reach it through Handle<SceneObject>.
#include "engine/Component.h"
#include "engine/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Behaviour;

namespace detail {
template <class T>
void NoteFrameHooks(T& behaviour);

// A new component of class T, as AddComponent<T> and the component registry make it.
template <class T>
std::unique_ptr<T> MakeComponent() {
    auto made = std::make_unique<T>();
    if constexpr (std::is_base_of_v<Behaviour, T>) NoteFrameHooks(*made);
    return made;
}
}  // namespace detail

class SceneObject final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.SceneObject";

    // A new, active root object in the active scene.
    static Handle<SceneObject> Create(std::string name = "New Game Object");
    // The first active object of that name across the loaded scenes (roots in scene order,
    // then depth first), or null.
    static Handle<SceneObject> Find(std::string_view name);

    ~SceneObject() override;

    Handle<Transform> transform() const;
    Transform& transformRef() const { return *transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    Scene scene() const;

    // Adds a component; Awake and OnEnable run at once when the object is active in the hierarchy.
    template <class T>
    Handle<T> AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component class");
        static_assert(!std::is_same_v<T, Transform>, "a scene object has exactly one transform");
        auto owned = detail::MakeComponent<T>();
        T* raw = owned.get();
        Attach(std::move(owned));
        return Handle<T>(raw);
    }
    // For the component registry: adds a made component of any class.
    Handle<Component> AddComponent(std::unique_ptr<Component> component);

    template <class T>
    Handle<T> GetComponent() const {
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && p->IsAlive()) return Handle<T>(p);
        return {};
    }
    template <class T>
    std::vector<Handle<T>> GetComponents() const {
        std::vector<Handle<T>> out;
        for (const auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && p->IsAlive()) out.emplace_back(p);
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const {
        Handle<T> found;
        VisitTree(includeInactive, [&](const SceneObject& go) {
            found = go.GetComponent<T>();
            return !found;
        });
        return found;
    }
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Handle<T>> out;
        VisitTree(includeInactive, [&](const SceneObject& go) {
            for (auto& h : go.GetComponents<T>()) out.push_back(h);
            return true;
        });
        return out;
    }

    // For scripts: the first live component whose class is registered under that name (the
    // component registry's names), or null.
    Handle<Component> GetComponentByName(std::string_view typeName) const;

    std::size_t componentCount() const { return components_.size(); }
    Component* componentAt(std::size_t i) const { return components_.at(i).get(); }

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template staticMethod<&SceneObject::Find>("Find");
        d.template staticMethod<&SceneObject::Create>("Create");
        d.template property<&SceneObject::transform>("transform");
        d.template property<&SceneObject::activeSelf>("activeSelf");
        d.template property<&SceneObject::activeInHierarchy>("activeInHierarchy");
        d.template method<&SceneObject::SetActive>("SetActive");
        d.template method<&SceneObject::GetComponentByName>("GetComponent");
        d.template property<&SceneObject::scene>("scene");
    }

    // Made only by the engine (Create, descriptions); public for make_unique.
    explicit SceneObject(std::string name);

  private:
    friend class detail::World;
    friend class Transform;
    friend class Object;

    void Attach(std::unique_ptr<Component> component);
    // Calls f on this object and its descendants until f returns false.
    bool VisitTree(bool includeInactive, const std::function<bool(const SceneObject&)>& f) const;

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool dying_ = false;
    std::shared_ptr<detail::SceneData> scene_;
};

template <class T>
Handle<T> Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : Handle<T>();
}
template <class T>
Handle<T> Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : Handle<T>();
}
template <class T>
std::vector<Handle<T>> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentsInChildren<T>(includeInactive) : std::vector<Handle<T>>();
}

}  // namespace engine

#include "engine/Transform.h"
