/*
 * Makes the UI known to the engine: material files as an asset kind, and the UI components as
 * types that a scene can name. It has to run before a scene or resource that uses them is loaded.
 */
#include "engine/ui/UIComponents.h"

#include "engine/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Material.h"
#include "engine/ui/Renderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUIComponents() {
    AddAssetFileKind(
        Material::kFileSuffix,
        [](std::string_view text, const std::string& origin, std::string name) -> std::unique_ptr<Object> {
            // The origin serves only error messages; the name becomes the material's own.
            return Material::ReadFile(text, origin, std::move(name));
        });
    ComponentRegistry::Register<Renderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasScaler>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Slider>();
    ComponentRegistry::Register<Button>();
}

}  // namespace engine
