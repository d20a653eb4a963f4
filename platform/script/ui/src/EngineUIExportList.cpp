/*
 * Gathers the registration callbacks of the engine's render and UI classes and adds them to the
 * binding layer as one named list. It passes on the function and not its result, so the vector is
 * built when the function is called.
 */
#include "script/EngineUIExportList.h"

#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Material.h"
#include "engine/ui/Renderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIVertex.h"
#include "engine/ui/VertexStream.h"
#include "script/Bind.h"
#include "script/Engine.h"

namespace script {

std::vector<RegisterFn> EngineUIExportList() {
    // A class must come after its bases in this list, as Image does after Graphic.
    return {
        &Register<engine::Material>,       &Register<engine::Renderer>,
        &Register<engine::Camera>,         &Register<engine::Graphic>,
        &Register<engine::Image>,          &Register<engine::Text>,
        &Register<engine::Canvas>,         &Register<engine::CanvasScaler>,
        &Register<engine::Button>,         &Register<engine::Button::ButtonClickedEvent>,
        &Register<engine::Slider>,         &Register<engine::Slider::SliderEvent>,
        &Register<engine::BaseMeshEffect>, &Register<engine::UIVertex>,
        &Register<engine::VertexStream>,
    };
}

void AddEngineUIExportList() {
    // Tests remove the list by this same name, so the two must change together.
    AddRegistrationList("EngineUIExportList", kEngineUIOrder, &EngineUIExportList);
}

}  // namespace script
