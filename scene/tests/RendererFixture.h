#pragma once
// Scene component tests around a renderer: an object with a renderer over shared materials.
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/Debug.h"
#include "engine/ui/Material.h"
#include "engine/ui/Renderer.h"

namespace scene::testing {

class RendererFixture : public SceneFixture {
  protected:
    // An object with a renderer over as many new shared materials ("Mat0", "Mat1", ...).
    engine::Handle<engine::Renderer> RendererWith(int materials, const std::string& name = "Quad") {
        auto renderer = engine::SceneObject::Create(name)->AddComponent<engine::Renderer>();
        for (int i = 0; i < materials; ++i)
            renderer->sharedMaterials.push_back(engine::Material::Create("Mat" + std::to_string(i)));
        shared = renderer->sharedMaterials;
        return renderer;
    }

    // The materials as they were set, before the renderer made its own instances.
    std::vector<engine::Handle<engine::Material>> shared;
    // What the components log (they log nothing; an error they throw is logged by the engine).
    engine::LogCapture log;
};

}  // namespace scene::testing
