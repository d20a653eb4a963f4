#pragma once
// Scrolls the main-texture offset of its renderer's material with wrap-around, tints the material
// once when it is created, and destroys its material instance when it is itself destroyed.
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/ui/Material.h"
#include "engine/ui/Renderer.h"

namespace scene {

class UVAnimation : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "UVAnimation";

    // True: advance by the scaled frame time (standing still while the game's time scale is 0);
    // false: by the unscaled frame time.
    bool pauseTimer = false;
    engine::Vector2 uvDefaultTiling{1, 1};
    engine::Vector2 uvDefaultOffset{0, 0};
    engine::Vector2 uvOffsetSpeed{0, 0};  // offset change per second, per axis
    engine::Color matDefaultColor = engine::Color::white();

    template <class D>
    static void Describe(D& d) {
        using T = UVAnimation;
        d.template base<engine::Behaviour>();
        d.template field<&T::pauseTimer>("pauseTimer");
        d.template field<&T::uvDefaultTiling>("uvDefaultTiling");
        d.template field<&T::uvDefaultOffset>("uvDefaultOffset");
        d.template field<&T::uvOffsetSpeed>("uvOffsetSpeed");
        d.template field<&T::matDefaultColor>("matDefaultColor");
    }

  protected:
    // Without a renderer on its object it disables itself, for good.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Handle<engine::Renderer> _renderer;
    engine::Handle<engine::Material> _mat;  // the renderer's instance, owned from the start on
    engine::Vector2 m_offset{0, 0};
    engine::Vector2 m_tiling{0, 0};
};

}  // namespace scene
