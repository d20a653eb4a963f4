#include "scene/UVAnimation.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace scene {

namespace {

// One correction a frame: an offset beyond one whole texture is brought back by one.
float Wrapped(float offset) {
    // Exactly 1 or -1 is left alone, and 2.5 comes back only to 1.5 in this call.
    if (offset > 1) return offset - 1;
    if (offset < -1) return offset + 1;
    return offset;
}

}  // namespace

void UVAnimation::Awake() {
    _renderer = GetComponent<engine::Renderer>();
    if (!_renderer) {
        SetEnabled(false);
        return;
    }
    if (auto material = _renderer->material()) material->SetColor("_TintColor", matDefaultColor);
}

void UVAnimation::Start() {
    if (!_renderer) return;
    _mat = _renderer->material();
    m_offset = uvDefaultOffset;
    m_tiling = uvDefaultTiling;
    if (_mat) {
        _mat->mainTextureOffset = m_offset;
        _mat->mainTextureScale = m_tiling;
    }
}

void UVAnimation::Update() {
    if (uvOffsetSpeed.x == 0 && uvOffsetSpeed.y == 0) return;
    // With pauseTimer set the scroll follows the time scale and stops with it; otherwise it runs
    // on real time.
    const auto frameTime = [this] {
        return pauseTimer ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
    };
    m_offset.x = Wrapped(m_offset.x + uvOffsetSpeed.x * frameTime());
    m_offset.y = Wrapped(m_offset.y + uvOffsetSpeed.y * frameTime());
    if (_mat) _mat->mainTextureOffset = m_offset;
}

void UVAnimation::OnDestroy() {
    // The material taken in Start is this component's to destroy; it does not go away with the
    // renderer by itself.
    if (_mat) engine::Object::DestroyImmediate(_mat);
}

}  // namespace scene
