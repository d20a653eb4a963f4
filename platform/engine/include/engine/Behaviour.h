#pragma once
// A component that can be enabled and disabled and receives the engine's hooks. The engine
// calls each hook at most where the rules below say; what a hook throws is written to the
// error log against the scene object and the frame carries on with the next component.
//
//   Awake               once, when the component first finds its object active in the hierarchy
//   OnEnable/OnDisable  whenever it becomes (in)active and enabled
//   Start               once, before its first FixedUpdate/Update, while active and enabled
//   FixedUpdate         every fixed-rate step; Update and LateUpdate every frame
//   OnDestroy           when it dies, if it was awoken
//   OnApplicationPause(paused), OnApplicationFocus(focused), OnApplicationQuit
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {

namespace detail {
// The per-frame hooks, as bits: the frame loop visits a behaviour only in the passes of the
// hooks its class overrides.
enum FrameHook : std::uint8_t {
    kFixedUpdateHook = 1,
    kUpdateHook = 2,
    kLateUpdateHook = 4,
    kAllFrameHooks = kFixedUpdateHook | kUpdateHook | kLateUpdateHook,
};
inline constexpr int kFrameHookCount = 3;  // the bits above, in this order
// Notes on a new behaviour of class T which frame hooks T overrides.
template <class T>
void NoteFrameHooks(T& behaviour);
}  // namespace detail

class Behaviour : public Component {
  public:
    static constexpr const char* kScriptName = "Engine.Behaviour";

    Behaviour() = default;
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Runs the routine's first step now; later steps as it waits. Throws InvalidOperationException
    // when the scene object is inactive, since such a routine could never run.
    RoutineRef StartRoutine(Routine routine);
    void StopRoutine(RoutineRef routine);
    void StopAllRoutines();

    template <class D>
    static void Describe(D& d) {
        d.template base<Component>();
        d.template property<&Behaviour::enabled, &Behaviour::SetEnabled>("enabled");
        d.template property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled");
        d.template method<&Behaviour::StopAllRoutines>("StopAllRoutines");
    }

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

  private:
    friend class detail::World;
    template <class T>
    friend void detail::NoteFrameHooks(T& behaviour);

    // The frame hooks that T overrides. Only here can the base hooks be named through T; an
    // override hidden from this class (a private one) counts as overridden.
    template <class T>
    static constexpr std::uint8_t FrameHooksOf() {
        using Hook = void (Behaviour::*)();
        std::uint8_t hooks = 0;
        if constexpr (!requires {
                          { &T::FixedUpdate } -> std::same_as<Hook>;
                      })
            hooks |= detail::kFixedUpdateHook;
        if constexpr (!requires {
                          { &T::Update } -> std::same_as<Hook>;
                      })
            hooks |= detail::kUpdateHook;
        if constexpr (!requires {
                          { &T::LateUpdate } -> std::same_as<Hook>;
                      })
            hooks |= detail::kLateUpdateHook;
        return hooks;
    }

    // A behaviour made without its class at hand (SceneObject::AddComponent(unique_ptr)) is
    // visited in every pass.
    std::uint8_t frameHooks_ = detail::kAllFrameHooks;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;  // OnEnable called without a matching OnDisable yet
    // Where the world keeps it: its place among all behaviours and in each frame hook's list.
    static constexpr std::uint32_t kNoSlot = static_cast<std::uint32_t>(-1);
    std::uint32_t slot_ = kNoSlot;
    std::uint32_t hookSlots_[detail::kFrameHookCount] = {kNoSlot, kNoSlot, kNoSlot};
};

template <class T>
void detail::NoteFrameHooks(T& behaviour) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    behaviour.Behaviour::frameHooks_ = Behaviour::FrameHooksOf<T>();
}

}  // namespace engine
