#pragma once
// The texture animations look the renderer and its material up anew at every use, as the
// renderer's material may change meanwhile.
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/ui/Renderer.h"

namespace scene::detail {

// The material instance of the renderer on the component's object; null without either.
inline engine::Handle<engine::Material> RendererMaterialOf(const engine::Component& component) {
    auto renderer = component.GetComponent<engine::Renderer>();
    return renderer ? renderer->material() : engine::Handle<engine::Material>();
}

}  // namespace scene::detail
