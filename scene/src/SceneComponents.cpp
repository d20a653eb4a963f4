#include "scene/SceneComponents.h"

#include "engine/ComponentRegistry.h"
#include "scene/AnimationUV.h"
#include "scene/AnimationUVTexture.h"
#include "scene/ChatManageNJMJ.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/ChatPanelEmoji.h"
#include "scene/ChatPanelPhrase.h"
#include "scene/DrazelTextOutLine_ymbar.h"
#include "scene/LoadingRotate.h"
#include "scene/MJ_ShaiZiControl.h"
#include "scene/RendererQueueEdit.h"
#include "scene/ServerEvent_Wexo.h"
#include "scene/SettingDialog_nubri.h"
#include "scene/ShakeCamera.h"
#include "scene/SkyweelRotation.h"
#include "scene/UVAnimation.h"

namespace scene {

void RegisterSceneComponents() {
    engine::ComponentRegistry::Register<ServerEvent_Wexo>();
    engine::ComponentRegistry::Register<SettingDialog_nubri>();
    engine::ComponentRegistry::Register<ChatPanelBehaviour>();
    engine::ComponentRegistry::Register<ChatPanelPhrase>();
    engine::ComponentRegistry::Register<ChatPanelEmoji>();
    engine::ComponentRegistry::Register<ChatManageNJMJ>();
    engine::ComponentRegistry::Register<MJ_ShaiZiControl>();
    engine::ComponentRegistry::Register<ShakeCamera>();
    engine::ComponentRegistry::Register<ShakeCamera_Wexo>();
    engine::ComponentRegistry::Register<LoadingRotate>();
    engine::ComponentRegistry::Register<LoadingRotate_Wexo>();
    engine::ComponentRegistry::Register<SkyweelRotation>();
    engine::ComponentRegistry::Register<DrazelTextOutLine_ymbar>();
    engine::ComponentRegistry::Register<RendererQueueEdit>();
    engine::ComponentRegistry::Register<AnimationUV>();
    engine::ComponentRegistry::Register<AnimationUVTexture>();
    engine::ComponentRegistry::Register<UVAnimation>();
}

}  // namespace scene
