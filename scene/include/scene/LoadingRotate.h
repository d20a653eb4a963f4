#pragma once
// The loading spinner: turns its object about (0, 0, -1) in its own space at `smooth` degrees
// per second, frame by frame, except while disabled. The twin `LoadingRotate_Wexo` behaves the
// same.
#include "engine/Behaviour.h"

namespace scene {

// One spinner class; Self is the class that scenes name.
template <class Self>
class Spinner : public engine::Behaviour {
  public:
    // Degrees per second; negative turns the other way.
    float smooth = 100;

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&Self::smooth>("smooth");
    }

  protected:
    void Start() override { pause = false; }
    void OnEnable() override { pause = false; }
    void OnDisable() override { pause = true; }
    void Update() override;

  private:
    bool pause = false;
};

class LoadingRotate final : public Spinner<LoadingRotate> {
  public:
    static constexpr const char* kScriptName = "LoadingRotate";
};

class LoadingRotate_Wexo final : public Spinner<LoadingRotate_Wexo> {
  public:
    static constexpr const char* kScriptName = "LoadingRotate_Wexo";
};

extern template class Spinner<LoadingRotate>;
extern template class Spinner<LoadingRotate_Wexo>;

}  // namespace scene
