#pragma once
// How a canvas scales its UI to the screen.
#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

class CanvasScaler : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.CanvasScaler";

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // The screen size the UI was laid out for, used when scaling with the screen size.
    Vector2 referenceResolution{800, 600};

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&CanvasScaler::uiScaleMode>("uiScaleMode");
        d.template field<&CanvasScaler::referenceResolution>("referenceResolution");
    }
};

}  // namespace engine
