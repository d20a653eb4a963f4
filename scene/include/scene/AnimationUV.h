#pragma once
// Scrolls the main-texture offset of its renderer's material at a constant speed along x and / or
// y, without wrap-around.
#include "engine/Behaviour.h"
#include "engine/ui/Material.h"

namespace scene {

class AnimationUV : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "AnimationUV";

    bool moveX = false;
    float speedX = 0.1f;  // texture units per second
    bool moveY = false;
    float speedY = 0.1f;

    template <class D>
    static void Describe(D& d) {
        using T = AnimationUV;
        d.template base<engine::Behaviour>();
        d.template field<&T::moveX>("moveX");
        d.template field<&T::speedX>("speedX");
        d.template field<&T::moveY>("moveY");
        d.template field<&T::speedY>("speedY");
    }

  protected:
    // Takes the offset the material has.
    void Start() override;
    // Writes the offset every frame, moving or not; without a renderer or material it only counts.
    void Update() override;

  private:
    static constexpr const char* menuTitle = "Utility/UV位移";

    float offx = 0;
    float offy = 0;
};

}  // namespace scene
