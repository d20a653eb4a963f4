#include "scene/SceneComponents.h"

#include <engine/ComponentRegistry.h>

#include "host/BootExports.h"
#include "scene/SettingDialog_nubri.h"
#include "script/Bind.h"

namespace scene {

void RegisterSceneComponents() {
    engine::ComponentRegistry::Register<SettingDialog_nubri>();
}

std::vector<script::RegisterFn> SceneExportList() {
    return {
        &script::Register<SettingDialog_nubri>,
    };
}

void AddSceneExportList() {
    script::AddRegistrationList("SceneExportList", Kaltrin::kProgramExportOrder, &SceneExportList);
}

}  // namespace scene
