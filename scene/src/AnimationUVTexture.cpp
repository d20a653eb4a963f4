#include "scene/AnimationUVTexture.h"

#include <limits>

#include "RendererMaterial.h"
#include "engine/Time.h"

namespace scene {

void AnimationUVTexture::Start() {
    time = 0;
    scaleX = 1.0f / static_cast<float>(columns());
    scaleY = 1.0f / static_cast<float>(rows());
    auto material = detail::RendererMaterialOf(*this);
    if (material) material->mainTextureScale = engine::Vector2(scaleX, scaleY);
    // The first frame: the top row's left end forward, the bottom row's right end backward.
    if (isForward) {
        x = 0, y = 1;
        if (material) material->mainTextureOffset = engine::Vector2(0, 1 - scaleY);
    } else {
        x = 1, y = 0;
        if (material) material->mainTextureOffset = engine::Vector2(1 - scaleX, 0);
    }
}

void AnimationUVTexture::Update() {
    const float period = countPerSecond > 0 ? 1.0f / static_cast<float>(countPerSecond)
                                            : std::numeric_limits<float>::infinity();
    time += engine::Time::deltaTime();
    if (!(time > period)) return;
    time -= period;
    const engine::Vector2 offset =
        isForward ? engine::Vector2(scaleX * static_cast<float>(x), 1 - scaleY * static_cast<float>(y))
                  : engine::Vector2(1 - scaleX * static_cast<float>(x), scaleY * static_cast<float>(y));
    if (auto material = detail::RendererMaterialOf(*this)) material->mainTextureOffset = offset;
    // The forward column counter runs from 0, the backward one from 1, hence the two wrap tests.
    ++x;
    if (isForward && x >= columns()) {
        x = 0;
        AdvanceRow();
    } else if (!isForward && x > columns()) {
        x = 1;
        AdvanceRow();
    }
}

void AnimationUVTexture::AdvanceRow() {
    y = y + 1 < rows() ? y + 1 : 0;
}

}  // namespace scene
