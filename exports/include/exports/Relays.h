#pragma once
// Relay components of the host framework: each sits on a UI or scene object and raises the script
// callback set for an engine event when that event reaches it. The engine's event system calls the
// On... entry points (the headless engine has none of its own: tests and the program call them as
// a tap would). A callback may destroy its own object: the relay calls a copy of the callback.
#include <functional>
#include <utility>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace exports {

// What a pointer event carries: where it happened on the screen.
struct PointerEventData {
    engine::Vector2 position;
};

using ObjectHandle = engine::Handle<engine::SceneObject>;
using ObjectCallback = std::function<void(ObjectHandle)>;

// Calls a copy of `callback` with the arguments when one is set.
template <class F, class... A>
void Raise(const F& callback, A&&... args) {
    if (!callback) return;
    const F copy = callback;
    copy(std::forward<A>(args)...);
}

// The relay on `go`, added when it has none; null for a null object.
template <class T>
engine::Handle<T> GetOrAdd(const ObjectHandle& go) {
    if (!go) return {};
    if (auto found = go->GetComponent<T>()) return found;
    return go->AddComponent<T>();
}

// The pointer, drag and select events that the click relays share; each callback gets the relay's
// object.
class PointerRelay : public engine::Behaviour {
  public:
    ObjectCallback onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onBeginDrag, onDrag,
        onEndDrag;

    void OnPointerClick(const PointerEventData&) { Raise(onClick, sceneObject()); }
    void OnPointerDown(const PointerEventData&) { Raise(onDown, sceneObject()); }
    void OnPointerEnter(const PointerEventData&) { Raise(onEnter, sceneObject()); }
    void OnPointerExit(const PointerEventData&) { Raise(onExit, sceneObject()); }
    void OnPointerUp(const PointerEventData&) { Raise(onUp, sceneObject()); }
    void OnSelect() { Raise(onSelect, sceneObject()); }
    void OnUpdateSelected() { Raise(onUpdateSelect, sceneObject()); }
    void OnBeginDrag(const PointerEventData&) { Raise(onBeginDrag, sceneObject()); }
    void OnDrag(const PointerEventData&) { Raise(onDrag, sceneObject()); }
    void OnEndDrag(const PointerEventData&) { Raise(onEndDrag, sceneObject()); }

  protected:
    // The shared part of a relay's script surface (its class is T).
    template <class T, class D>
    static void DescribeRelay(D& d) {
        d.template base<engine::Behaviour>();
        d.template staticMethod<&T::Get>("Get");
        d.template field<&T::onClick>("onClick");
        d.template field<&T::onDown>("onDown");
        d.template field<&T::onEnter>("onEnter");
        d.template field<&T::onExit>("onExit");
        d.template field<&T::onUp>("onUp");
        d.template field<&T::onSelect>("onSelect");
        d.template field<&T::onUpdateSelect>("onUpdateSelect");
        d.template field<&T::onBeginDrag>("onBeginDrag");
        d.template field<&T::onDrag>("onDrag");
        d.template field<&T::onEndDrag>("onEndDrag");
    }
};

class EventTriggerListener : public PointerRelay {
  public:
    static constexpr const char* kScriptName = "EventTriggerListener";

    static engine::Handle<EventTriggerListener> Get(ObjectHandle go) {
        return GetOrAdd<EventTriggerListener>(go);
    }

    ObjectCallback onDrop, onScroll, onMove, onSubmit, onCancel;

    void OnDrop(const PointerEventData&) { Raise(onDrop, sceneObject()); }
    void OnScroll(const PointerEventData&) { Raise(onScroll, sceneObject()); }
    void OnMove() { Raise(onMove, sceneObject()); }
    void OnSubmit() { Raise(onSubmit, sceneObject()); }
    void OnCancel() { Raise(onCancel, sceneObject()); }

    template <class D>
    static void Describe(D& d) {
        using T = EventTriggerListener;
        DescribeRelay<T>(d);
        d.template field<&T::onDrop>("onDrop");
        d.template field<&T::onScroll>("onScroll");
        d.template field<&T::onMove>("onMove");
        d.template field<&T::onSubmit>("onSubmit");
        d.template field<&T::onCancel>("onCancel");
    }
};

// Press, release, click and cancel: a press followed by a release on the object is a click; a
// press that leaves the object is cancelled.
class OnPressListener : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "OnPressListener";

    static engine::Handle<OnPressListener> Get(ObjectHandle go) { return GetOrAdd<OnPressListener>(go); }

    ObjectCallback onPress, onRelease, onClick, onCancel;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(const PointerEventData&) {
        pressed_ = true;
        Raise(onPress, sceneObject());
    }
    void OnPointerUp(const PointerEventData&) {
        const bool was = std::exchange(pressed_, false);
        Raise(onRelease, sceneObject());
        if (was) Raise(onClick, sceneObject());
    }
    void OnPointerExit(const PointerEventData&) {
        if (std::exchange(pressed_, false)) Raise(onCancel, sceneObject());
    }

    template <class D>
    static void Describe(D& d) {
        using T = OnPressListener;
        d.template base<engine::Behaviour>();
        d.template staticMethod<&T::Get>("Get");
        d.template field<&T::onPress>("onPress");
        d.template field<&T::onRelease>("onRelease");
        d.template field<&T::onClick>("onClick");
        d.template field<&T::onCancel>("onCancel");
        d.template property<&T::isPressed>("isPressed");
    }

  private:
    bool pressed_ = false;
};

// Passes a click on to what lies below it: UI children are drawn over their parents, so the
// click goes to the nearest parent object with a click relay.
class PointerClickEventPasser : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "PointerClickEventPasser";

    bool passEvent = true;
    // Returns whether a relay below took the click.
    bool OnPointerClick(const PointerEventData& data);

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&PointerClickEventPasser::passEvent>("passEvent");
    }
};

}  // namespace exports

namespace Kaltrin {

// Pointer, drag, select, trigger and collision events; trigger and collision callbacks also get
// the other object.
class EventListener : public exports::PointerRelay {
  public:
    static constexpr const char* kScriptName = "Kaltrin.EventListener";
    using VoidDelegate = exports::ObjectCallback;
    using ObjectDelegate = std::function<void(exports::ObjectHandle, exports::ObjectHandle)>;

    static engine::Handle<EventListener> Get(exports::ObjectHandle go) {
        return exports::GetOrAdd<EventListener>(go);
    }

    ObjectDelegate onTriggerEnter, onTriggerExit, onCollisionEnter, onCollisionExit;

    void OnTriggerEnter(exports::ObjectHandle other) { exports::Raise(onTriggerEnter, sceneObject(), other); }
    void OnTriggerExit(exports::ObjectHandle other) { exports::Raise(onTriggerExit, sceneObject(), other); }
    void OnCollisionEnter(exports::ObjectHandle other) {
        exports::Raise(onCollisionEnter, sceneObject(), other);
    }
    void OnCollisionExit(exports::ObjectHandle other) {
        exports::Raise(onCollisionExit, sceneObject(), other);
    }

    template <class D>
    static void Describe(D& d) {
        using T = EventListener;
        DescribeRelay<T>(d);
        d.template field<&T::onTriggerEnter>("onTriggerEnter");
        d.template field<&T::onTriggerExit>("onTriggerExit");
        d.template field<&T::onCollisionEnter>("onCollisionEnter");
        d.template field<&T::onCollisionExit>("onCollisionExit");
    }
};

// A UI pointer listener: down, up and click with the pointer's position, and a long press once the
// pointer has been held down for `duration` seconds (a long press is no click).
class PointerEventListener : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.PointerEventListener";
    using BaseDelegate = exports::ObjectCallback;
    using PointerDelegate = std::function<void(exports::ObjectHandle, engine::Vector2)>;

    static engine::Handle<PointerEventListener> Get(exports::ObjectHandle go) {
        return exports::GetOrAdd<PointerEventListener>(go);
    }

    PointerDelegate onDown, onUp, onClick;
    BaseDelegate onLongPress, onEnter, onExit;
    float duration = 0.5f;

    void OnPointerDown(const exports::PointerEventData& data);
    void OnPointerUp(const exports::PointerEventData& data);
    void OnPointerClick(const exports::PointerEventData& data);
    void OnPointerEnter(const exports::PointerEventData&) { exports::Raise(onEnter, sceneObject()); }
    void OnPointerExit(const exports::PointerEventData&);

    template <class D>
    static void Describe(D& d) {
        using T = PointerEventListener;
        d.template base<engine::Behaviour>();
        d.template staticMethod<&T::Get>("Get");
        d.template field<&T::onDown>("onDown");
        d.template field<&T::onUp>("onUp");
        d.template field<&T::onClick>("onClick");
        d.template field<&T::onLongPress>("onLongPress");
        d.template field<&T::onEnter>("onEnter");
        d.template field<&T::onExit>("onExit");
        d.template field<&T::duration>("duration");
    }

  protected:
    void Update() override;

  private:
    bool pressed_ = false;
    bool longPressed_ = false;
    float downAt_ = 0;
};

}  // namespace Kaltrin
