/*
 * Ties an engine object to the scene object that carries it, through one raw pointer private to
 * Component and its three friends. SceneObject is just forward-declared until the include at the
 * end, after Component is complete, so the inline code here can pass the pointer on but not look
 * inside it.
 */
#pragma once
// A component lives on one scene object and dies with it.
#include "engine/Object.h"

#include <vector>

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.Component";

    Handle<SceneObject> sceneObject() const { return Handle<SceneObject>(owner_); }
    Handle<Transform> transform() const;
    const std::string& GetName() const override;
    void SetName(std::string name) override;

    // Forwarded to the scene object.
    template <class T>
    Handle<T> GetComponent() const;
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const;

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template property<&Component::sceneObject>("sceneObject");
        d.template property<&Component::transform>("transform");
    }

  private:
    friend class detail::World;
    friend class SceneObject;
    friend class Transform;
    // Null until one of the friends sets it; the raw pointer gives the component no ownership of
    // its scene object.
    SceneObject* owner_ = nullptr;
};

}  // namespace engine

#include "engine/SceneObject.h"
