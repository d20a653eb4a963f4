#include "host/LuaActivity.h"

#include <engine/Debug.h>

#include "host/GameSession.h"
#include "host/PathManager.h"

namespace Kaltrin {

namespace {
engine::Handle<engine::SceneObject>& Kept() {
    static engine::Handle<engine::SceneObject> activityObject;
    return activityObject;
}
}  // namespace

engine::Handle<engine::SceneObject> LuaActivity::ActivityObject() {
    if (!Kept()) {
        engine::Handle<engine::SceneObject> go = engine::SceneObject::Find(activityObjectName);
        if (!go) {
            go = engine::SceneObject::Create(activityObjectName);
            go->AddComponent<LuaActivity>();
            go->AddComponent<GameController>();
        }
        Kept() = go;
    }
    return Kept();
}

engine::Handle<engine::SceneObject> LuaActivity::activityObject() {
    return Kept();
}

engine::Handle<LuaActivity> LuaActivity::GetActivity() {
    return ActivityObject()->GetComponent<LuaActivity>();
}

engine::Handle<GameController> LuaActivity::GetGameController() {
    return ActivityObject()->GetComponent<GameController>();
}

void LuaActivity::Start() {
    try {
        InitLuaScriptSearchPath();
    } catch (...) {
        // No game loaded, or a name that could lead out of the data folder: there is nothing to
        // run. Reported as the entry runner reports an entry that fails, not out of the hook.
        engine::Debug::LogError(FormatCurrentException(), sceneObject().Get());
        return;
    }
    RunLuaMain();
}

void LuaActivity::InitLuaScriptSearchPath() {
    const std::string game = GameSession::Instance()->gameName.value_or("");
    luaScriptSearchPaths.push_back(PathManager::GetBuiltinLuaCommonDirForGame(game));
    luaScriptSearchPaths.push_back(PathManager::GetBuiltinLuaDirForGame(game));
}

void LuaActivity::RunLuaMain() {
    DoFile(GameSession::Instance()->gameLuaMain.value_or(""), nullptr);
}

}  // namespace Kaltrin
