#include "scene/RendererQueueEdit.h"

#include "engine/SceneObject.h"
#include "engine/ui/Renderer.h"

namespace scene {

void RendererQueueEdit::SetRenderer() {
    auto renderer = GetComponent<engine::Renderer>();
    if (!renderer) return;
    for (const auto& material : renderer->materials())
        if (material) material->renderQueue = RenderQueue;
}

}  // namespace scene
