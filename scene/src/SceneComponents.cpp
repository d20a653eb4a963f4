#include "scene/SceneComponents.h"

#include <engine/ComponentRegistry.h>

#include "host/BootExports.h"
#include "scene/ChatManageNJMJ.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/ChatPanelEmoji.h"
#include "scene/ChatPanelPhrase.h"
#include "scene/SettingDialog_nubri.h"
#include "script/Bind.h"
#include "script/Engine.h"

namespace scene {

void RegisterSceneComponents() {
    engine::ComponentRegistry::Register<SettingDialog_nubri>();
    engine::ComponentRegistry::Register<ChatPanelBehaviour>();
    engine::ComponentRegistry::Register<ChatPanelPhrase>();
    engine::ComponentRegistry::Register<ChatPanelEmoji>();
    engine::ComponentRegistry::Register<ChatManageNJMJ>();
}

std::vector<script::RegisterFn> SceneExportList() {
    return {
        &script::Register<SettingDialog_nubri>,
        &script::Register<ChatPanelBehaviour>,
    };
}

void AddSceneExportList() {
    script::AddRegistrationList("SceneExportList", Kaltrin::kProgramExportOrder, &SceneExportList);
}

}  // namespace scene
