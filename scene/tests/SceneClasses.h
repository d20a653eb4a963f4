#pragma once
// The scene classes registered for scripts in this suite's tests (the program's own list lives in
// a layer above this one).
#include "scene/ChatPanelBehaviour.h"
#include "scene/MJ_ShaiZiControl.h"
#include "scene/ServerEvent_Wexo.h"
#include "scene/SettingDialog_nubri.h"
#include "scene/ShakeCamera.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"
#include "script/Registration.h"

namespace scene {

inline std::vector<script::RegisterFn> SceneExportList() {
    return {
        &script::Register<ServerEvent_Wexo>,    &script::Register<ShakeCamera_Wexo>,
        &script::Register<MJ_ShaiZiControl>,    &script::Register<ShakeCamera>,
        &script::Register<SettingDialog_nubri>, &script::Register<ChatPanelBehaviour>,
    };
}

// Adds the list as "SceneExportList" at the program's order, after the engine UI's list.
inline void AddSceneExportList() {
    script::AddEngineUIExportList();
    script::AddRegistrationList("SceneExportList", 3, &SceneExportList);
}

}  // namespace scene
