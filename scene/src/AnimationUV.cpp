#include "scene/AnimationUV.h"

#include "RendererMaterial.h"
#include "engine/Time.h"

namespace scene {

void AnimationUV::Start() {
    if (auto material = detail::RendererMaterialOf(*this)) {
        offx = material->mainTextureOffset.x;
        offy = material->mainTextureOffset.y;
    }
}

void AnimationUV::Update() {
    if (moveX) offx += speedX * engine::Time::deltaTime();
    if (moveY) offy += speedY * engine::Time::deltaTime();
    if (auto material = detail::RendererMaterialOf(*this))
        material->mainTextureOffset = engine::Vector2(offx, offy);
}

}  // namespace scene
