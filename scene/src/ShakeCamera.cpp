#include "scene/ShakeCamera.h"

#include "engine/Random.h"
#include "engine/Time.h"

namespace scene {

template <class Self>
void CameraShaker<Self>::ZhadanShake() {
    state_.shakeLevel = 8;
    state_.setShakeTime = 1.0f;
    state_.isshakeCamera = true;
}

template <class Self>
void CameraShaker<Self>::FeiJiShake() {
    state_.shakeLevel = 5;
    state_.setShakeTime = 0.6f;
    state_.isshakeCamera = true;
}

template <class Self>
void CameraShaker<Self>::Awake() {
    selfCamera = GetComponent<engine::Camera>();
}

template <class Self>
void CameraShaker<Self>::Arm() {
    shakeTime = state_.setShakeTime;
    fps = state_.shakeFps;
    // More than the period 1/45 s: the first frame of every shake jitters.
    frameTime = 0.03f;
    shakeDelta = 0.005f;
}

template <class Self>
void CameraShaker<Self>::Update() {
    State& s = state_;
    if (!s.isshakeCamera) return;
    // Written as a negation so that a NaN countdown is turned away too.
    if (!(shakeTime > 0)) return;
    const float delta = engine::Time::deltaTime();
    shakeTime -= delta;
    if (shakeTime <= 0) {
        // A shaker without a camera keeps the timing and the class's flag, and draws nothing.
        if (selfCamera) selfCamera->rect = engine::Rect(0, 0, 1, 1);
        s.isshakeCamera = false;
        Arm();
        return;
    }
    frameTime += delta;
    // At 45 a second the period is about 0.0222 s: with frames of 1/60 s, frameTime reaches
    // 0.0167, then 0.0333, so every second frame jitters. The surplus is dropped, not carried
    // over.
    const double period = 1.0 / static_cast<double>(fps);
    if (!(period < static_cast<double>(frameTime))) return;
    frameTime = 0;
    if (!selfCamera) return;
    const float r1 = engine::Random::value();
    const float r2 = engine::Random::value();
    // With shakeLevel 8 and a random value from 0 to 1, each offset lies between 0.005 * -1 =
    // -0.005 and 0.005 * 7 = 0.035.
    selfCamera->rect =
        engine::Rect(shakeDelta * (s.shakeLevel * r1 - 1), shakeDelta * (s.shakeLevel * r2 - 1), 1, 1);
}

template class CameraShaker<ShakeCamera>;
template class CameraShaker<ShakeCamera_Wexo>;

}  // namespace scene
