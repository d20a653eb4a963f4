#include "host/LuaActivity.h"

#include "host/GameSession.h"
#include "host/PathManager.h"

namespace Kaltrin {

namespace {
engine::Handle<engine::GameObject>& Kept() {
    static engine::Handle<engine::GameObject> activityObject;
    return activityObject;
}
}  // namespace

engine::Handle<engine::GameObject> LuaActivity::ActivityObject() {
    if (!Kept()) {
        engine::Handle<engine::GameObject> go = engine::GameObject::Find(activityObjectName);
        if (!go) {
            go = engine::GameObject::Create(activityObjectName);
            go->AddComponent<LuaActivity>();
            go->AddComponent<GameController>();
        }
        Kept() = go;
    }
    return Kept();
}

engine::Handle<engine::GameObject> LuaActivity::activityObject() {
    return Kept();
}

engine::Handle<LuaActivity> LuaActivity::GetActivity() {
    return ActivityObject()->GetComponent<LuaActivity>();
}

engine::Handle<GameController> LuaActivity::GetGameController() {
    return ActivityObject()->GetComponent<GameController>();
}

void LuaActivity::Start() {
    InitLuaScriptSearchPath();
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
