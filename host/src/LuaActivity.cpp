/*
 * Keeps one scene object that carries the game's script activity, and starts the loaded game's
 * main script on it. ActivityObject finds or creates the object; Start then sets the search paths
 * from GameSession and runs the entry through DoFile. The outcome goes to GameLoadResults, either
 * directly from Start or through the callback that TakeEntryEnd hands over.
 */
#include "host/LuaActivity.h"

#include "engine/Debug.h"
#include "host/GameLoadResult.h"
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
    // The handle tests false once its object is destroyed, so the next call looks the object up or
    // builds it anew. An object found by name is kept as it is, with no components added.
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

// Unlike ActivityObject this never creates anything, so the handle may be empty.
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
        const std::string why = FormatCurrentException();
        engine::Debug::LogError(why, sceneObject().Get());
        GameLoadResults::Report(GameLoadResult::EntryFailed, why);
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
    const std::string luaMain = GameSession::Instance()->gameLuaMain.value_or("");
    // Set before DoFile, because the routine it starts collects this name through TakeEntryEnd.
    reportedEntry_ = luaMain;
    DoFile(luaMain, nullptr);
}

LuaBehaviour::EntryEnd LuaActivity::TakeEntryEnd() {
    if (!reportedEntry_) return {};
    std::string fn = std::move(*reportedEntry_);
    // Moving the string out leaves the optional engaged; the reset makes the report one-shot, so
    // later DoFile calls on this component report nothing.
    reportedEntry_.reset();
    // Captures only the name, not this, so it can still run after the script has destroyed the
    // component.
    return [fn = std::move(fn)](bool bound, const std::string& error) {
        if (bound) {
            GameLoadResults::Report(GameLoadResult::Started, fn);
        } else {
            GameLoadResults::Report(GameLoadResult::EntryFailed,
                                    error.empty() ? "the entry script " + fn + " returned no table" : error);
        }
    };
}

}  // namespace Kaltrin
