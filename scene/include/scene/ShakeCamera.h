#pragma once
// The camera shaker for bomb and airplane plays. Scripts fire a shake through the class's static
// triggers; every shaker of that class then jitters its camera's viewport rectangle for a
// fraction of a second and puts it back. The twin class `ShakeCamera_Wexo` behaves the same with
// class-wide state of its own, so a trigger on one class moves only that class's cameras.
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/ui/Camera.h"

namespace scene {

// One shaker class: Self is the class scenes and scripts name, and owns the class-wide state.
template <class Self>
class CameraShaker : public engine::Behaviour {
  public:
    // Bomb: level 8, the next armed shake 1 s.
    static void ZhadanShake();
    // Airplane: level 5, the next armed shake 0.6 s.
    static void FeiJiShake();
    // Whether the application last came back from the background (false after a pause).
    static bool IsHouTaiBack() { return state_.isHouTaiBack; }
    // Back to the values the process starts with (tests).
    static void Reset() { state_ = State{}; }

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template staticMethod<&Self::ZhadanShake>("ZhadanShake");
        d.template staticMethod<&Self::FeiJiShake>("FeiJiShake");
        d.template staticMethod<&Self::IsHouTaiBack>("IsHouTaiBack");
    }

  protected:
    void Awake() override;
    void Start() override { Arm(); }
    void Update() override;
    void OnApplicationPause(bool paused) override { state_.isHouTaiBack = !paused; }

  private:
    struct State {
        bool isshakeCamera = false;  // a shake is asked for or running
        float shakeLevel = 3;        // read afresh at every jitter
        float setShakeTime = 0.2f;   // what a shaker arms for its next shake
        float shakeFps = 45;
        bool isHouTaiBack = false;
    };
    static inline State state_{};

    // Takes the class-wide values of this moment for the next shake.
    void Arm();

    float fps = 0;
    float shakeTime = 0;  // left of the running shake, or the length of the next one
    float frameTime = 0;  // since the last jitter
    float shakeDelta = 0.005f;
    engine::Handle<engine::Camera> selfCamera;
};

class ShakeCamera final : public CameraShaker<ShakeCamera> {
  public:
    static constexpr const char* kScriptName = "ShakeCamera";
};

class ShakeCamera_Wexo final : public CameraShaker<ShakeCamera_Wexo> {
  public:
    static constexpr const char* kScriptName = "ShakeCamera_Wexo";
};

extern template class CameraShaker<ShakeCamera>;
extern template class CameraShaker<ShakeCamera_Wexo>;

}  // namespace scene
