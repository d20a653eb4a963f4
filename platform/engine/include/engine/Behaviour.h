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
#include <engine/Component.h>
#include <engine/Routine.h>

#include <cstddef>

namespace engine {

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
        d.property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
        d.property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
        d.method("StopAllRoutines", &Behaviour::StopAllRoutines);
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
    friend struct detail::World;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;  // OnEnable called without a matching OnDisable yet
    std::size_t slot_ = static_cast<std::size_t>(-1);
};

}  // namespace engine
