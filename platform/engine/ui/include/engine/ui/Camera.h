#pragma once
// A camera, as far as the headless engine needs one: its normalised viewport rectangle.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {

class Camera : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Camera";

    // Normalised viewport (x, y, width, height) on the screen; the whole screen at rest.
    Rect rect{0, 0, 1, 1};

    // The camera that was enabled first among those active and enabled now; null when none.
    static Handle<Camera> main();

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Camera::rect>("rect");
        d.template staticProperty<&Camera::main>("main");
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
