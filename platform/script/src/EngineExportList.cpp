/*
 * Supplies two lists of registration functions, one for the engine's classes and one that is
 * empty. Nothing is registered while a list is built; the functions take effect when they are
 * later called with a Lua state, in list order.
 */
#include "engine/AssetBundle.h"
#include "engine/Assets.h"
#include "engine/AsyncOperation.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/Registration.h"

namespace script {

// The engine classes that components and scripts use, bases before the classes that derive
// from them.
std::vector<RegisterFn> EngineExportList() {
    // CompleteClass raises an error when the base it is given has no metatable in the state yet,
    // so a class added here goes after its base.
    return {
        &Register<engine::Object>,
        &Register<engine::SceneObject>,
        &Register<engine::Component>,
        &Register<engine::Behaviour>,
        &Register<engine::Transform>,
        &Register<engine::Vector2>,
        &Register<engine::Vector3>,
        &Register<engine::Vector4>,
        &Register<engine::Quaternion>,
        &Register<engine::Color>,
        &Register<engine::Color32>,
        &Register<engine::Rect>,
        &Register<engine::Scene>,
        &Register<engine::SceneManager>,
        &Register<engine::Time>,
        &Register<engine::Debug>,
        &Register<engine::Random>,
        &Register<engine::Screen>,
        &Register<engine::WaitInstruction>,
        &Register<engine::TextAsset>,
        &Register<engine::Sprite>,
        &Register<engine::Template>,
        &Register<engine::Resources>,
        &Register<engine::AsyncOperation>,
        &Register<engine::AssetBundleCreateRequest>,
        &Register<engine::AssetBundleRequest>,
        &Register<engine::AssetBundle>,
    };
}

// An empty list adds nothing to the collected registrations.
std::vector<RegisterFn> EngineAdsExportList() {
    return {};
}

}  // namespace script
