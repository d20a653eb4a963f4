/*
 * Carries pointer events from scene objects to the callbacks that scripts set. A passer hands its
 * click up the parent chain to the nearest object that has a listener. The pointer listener turns
 * down, up, exit and frame updates into click or long press, using pressed_, longPressed_ and
 * downAt_ as shared state.
 */
#include "exports/Relays.h"

#include "engine/Time.h"
#include "engine/Transform.h"

namespace exports {

bool PointerClickEventPasser::OnPointerClick(const PointerEventData& data) {
    if (!passEvent) return false;
    // Starts at the parent, so the passer's own object is not called again.
    for (auto t = transform()->parent(); t; t = t->parent()) {
        const auto go = t->sceneObject();
        // Found before any is called: a callback may destroy the object and the others with it.
        const auto relays = go->GetComponents<PointerRelay>();
        const auto pointer = go->GetComponent<Kaltrin::PointerEventListener>();
        if (relays.empty() && !pointer) continue;
        for (const auto& r : relays)
            if (r) r->OnPointerClick(data);
        if (pointer) pointer->OnPointerClick(data);
        return true;
    }
    return false;
}

}  // namespace exports

namespace Kaltrin {

void PointerEventListener::OnPointerDown(const exports::PointerEventData& data) {
    pressed_ = true;
    longPressed_ = false;
    downAt_ = engine::Time::unscaledTime();
    exports::Raise(onDown, sceneObject(), data.position);
}

void PointerEventListener::OnPointerUp(const exports::PointerEventData& data) {
    pressed_ = false;
    exports::Raise(onUp, sceneObject(), data.position);
}

void PointerEventListener::OnPointerClick(const exports::PointerEventData& data) {
    // A press held for duration has already raised onLongPress, so its click is swallowed once and
    // the flag cleared.
    if (std::exchange(longPressed_, false)) return;
    exports::Raise(onClick, sceneObject(), data.position);
}

void PointerEventListener::OnPointerExit(const exports::PointerEventData&) {
    pressed_ = false;
    exports::Raise(onExit, sceneObject());
}

void PointerEventListener::Update() {
    // With duration 1.5, a press at 10.0 fires at 11.5, once per press.
    if (!pressed_ || longPressed_ || engine::Time::unscaledTime() - downAt_ < duration) return;
    longPressed_ = true;
    exports::Raise(onLongPress, sceneObject());
}

}  // namespace Kaltrin
