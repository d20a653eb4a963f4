#pragma once
// Base of everything the engine owns (scene objects, components, assets) and the handle
// through which the rest of the program reaches them. A handle tests as null as soon as its
// target is destroyed; using it then throws instead of touching freed memory.
#include <memory>
#include <string>
#include <type_traits>

#include "common/Errors.h"

namespace engine {

template <class T>
class Handle;
class Template;
class Transform;
class SceneObject;

namespace detail {
// Shared between an object and every handle to it; cleared when the object dies.
struct AliveCell {
    bool alive = true;
};
class World;
}  // namespace detail

class Object {
  public:
    static constexpr const char* kScriptName = "Engine.Object";

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Components answer with their scene object's name.
    virtual const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return instanceId_; }
    bool IsAlive() const { return cell_->alive; }
    const std::shared_ptr<detail::AliveCell>& AliveCell() const { return cell_; }

    // Scene objects and components die at the end of the frame; assets at once.
    static void Destroy(const Handle<Object>& obj);
    static void DestroyImmediate(const Handle<Object>& obj);
    // Keeps the root of obj's scene object across scene changes.
    static void KeepAcrossScenes(const Handle<Object>& obj);
    // A deep copy of a template or of a live scene object; references inside the copied tree
    // point into the copy. Throws ArgumentException for a null original.
    static Handle<SceneObject> Instantiate(const Handle<Object>& original);
    static Handle<SceneObject> Instantiate(const Handle<Object>& original, const Handle<Transform>& parent);

    template <class D>
    static void Describe(D& d) {
        d.template property<&Object::GetName, &Object::SetName>("name");
        d.template method<&Object::GetInstanceID>("GetInstanceID");
        d.template staticMethod<&Object::Destroy>("Destroy");
        d.template staticMethod<&Object::DestroyImmediate>("DestroyImmediate");
        d.template staticMethod<&Object::KeepAcrossScenes>("KeepAcrossScenes");
        d.template staticMethod<
            static_cast<Handle<SceneObject> (*)(const Handle<Object>&)>(&Object::Instantiate),
            static_cast<Handle<SceneObject> (*)(const Handle<Object>&, const Handle<Transform>&)>(
                &Object::Instantiate)>("Instantiate");
    }

  protected:
    // Called by the owner when the object dies: handles test null from here on.
    void MarkDead() { cell_->alive = false; }
    friend class detail::World;

  private:
    std::string name_;
    int instanceId_;
    std::shared_ptr<detail::AliveCell> cell_;
};

// A reference to an engine object. Null when empty or when the target has been destroyed.
template <class T>
class Handle {
  public:
    using element_type = T;

    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p), cell_(p ? p->AliveCell() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : ptr_(other.UncheckedPointer()), cell_(other.Cell()) {}

    explicit operator bool() const { return cell_ && cell_->alive; }
    // The target, or nullptr when there is none.
    T* Get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    T& Checked() const {
        if (!*this) throw common::NullReferenceException();
        return *ptr_;
    }
    void Reset() {
        ptr_ = nullptr;
        cell_.reset();
    }

    // Equal when both reach the same live target, or both reach none (a destroyed target
    // compares equal to null).
    template <class U>
    bool operator==(const Handle<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return !*this; }

    // For casts and conversions: the pointer even when the target is dead. Never dereference.
    T* UncheckedPointer() const { return ptr_; }
    const std::shared_ptr<detail::AliveCell>& Cell() const { return cell_; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<detail::AliveCell> cell_;
};

// A handle to the same target as a U, or null when the target is not a U (or is dead).
template <class U, class T>
Handle<U> HandleCast(const Handle<T>& h) {
    if constexpr (std::is_convertible_v<T*, U*>) {
        return Handle<U>(h);
    } else {
        T* p = h.Get();
        return p ? Handle<U>(dynamic_cast<U*>(p)) : Handle<U>();
    }
}

}  // namespace engine
