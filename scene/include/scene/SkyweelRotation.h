#pragma once
// The sky-wheel dial: turns its object about its own Z axis at `one` degrees per second, frame
// by frame, by Euler angles (0, 0, step).
#include "engine/Behaviour.h"

namespace scene {

class SkyweelRotation final : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "SkyweelRotation";

    // Degrees per second about the local Z axis.
    float one = -200;

    // The step of the current frame, in degrees.
    float skyWheelDialRotate() const { return SkyWheelDialRotate; }

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&SkyweelRotation::one>("one");
    }

  protected:
    void Update() override;

  private:
    float SkyWheelDialRotate = 0;
};

}  // namespace scene
