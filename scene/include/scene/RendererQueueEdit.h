#pragma once
// Forces one render-queue number on every material of the renderer on its object, once, when it
// starts.
#include "engine/Behaviour.h"

namespace scene {

class RendererQueueEdit : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "RendererQueueEdit";

    int RenderQueue = 2200;

    // Gives every material of the renderer (its own instances, in slot order) the current
    // RenderQueue. Without a renderer there is nothing to set; empty slots are skipped.
    void SetRenderer();

    template <class D>
    static void Describe(D& d) {
        using T = RendererQueueEdit;
        d.template base<engine::Behaviour>();
        d.template field<&T::RenderQueue>("RenderQueue");
        d.template method<&T::SetRenderer>("SetRenderer");
    }

  protected:
    void Start() override { SetRenderer(); }
};

}  // namespace scene
