#pragma once
// A canvas: the area UI elements are laid out and drawn in. Canvases nest; the outermost one
// up the parents is the root canvas, whose settings rule its nested canvases.
#include "engine/Behaviour.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Canvas";

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;

    // The last canvas found walking up from this object through its parents; this canvas
    // itself when no parent carries one.
    Handle<Canvas> rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas().Get() == this; }

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Canvas::renderMode>("renderMode");
        d.template property<&Canvas::rootCanvas>("rootCanvas");
        d.template property<&Canvas::isRootCanvas>("isRootCanvas");
    }
};

}  // namespace engine
