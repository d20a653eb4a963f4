/*
 * Connects the hall facade to the settings store, the scene manager and the script state. Install
 * fills the facade's static callbacks, adds scene sources and subscribes to scene events, which
 * are passed to the game session only for the game scene. Calls by name look up the member in the
 * current script state and run it there. Uninstall undoes the installation using the two
 * subscription ids kept here.
 */
#include "app/HotUpdateLayer.h"

#include <vector>

#include "common/Errors.h"
#include "framework/GuardedPrefs.h"
#include "host/GameSession.h"
#include "host/Lua.h"

namespace app {

namespace {

// Filled by Install and used by Uninstall; one pair for the process, so a second Install without
// an Uninstall between them would lose the first ids.
int loadedId = 0;
int unloadedId = 0;

// An instance method lives on the class's instances, not on the class table: the instance is
// indexed as a script indexes it. Compiled once for each script state.
script::Function MemberReader(Kaltrin::Lua* lua) {
    // A compiled function belongs to one script state, so it is rebuilt when the current state's
    // core differs from the one it was made in. The leading "=" makes Lua show the chunk name as
    // it stands, and errors read "invoke:1:".
    static script::Function reader;
    if (reader.IsEmpty() || reader.core() != lua->state().core())
        reader = script::Function(lua->state().DoString("return function(o, m) return o[m] end", "=invoke"));
    return reader;
}

}  // namespace

// A session without a scene name matches nothing, so an unnamed scene is not taken for the game's.
// The name may be either the scene's path or its short name.
bool HotUpdateLayer::IsGameScene(const engine::Scene& scene) {
    engine::Handle<Kaltrin::GameSession> session = Kaltrin::GameSession::Instance();
    const std::string name = session->gameSceneName.value_or("");
    return !name.empty() && (scene.path() == name || scene.name() == name);
}

common::Value HotUpdateLayer::InvokeByName(const std::string& typeFullName, const std::string& method,
                                           const common::Value* ins,
                                           const Kaltrin::HallLogicApi::Objects& args) {
    Kaltrin::Lua* lua = Kaltrin::Lua::Inst();
    script::Ref member;
    // With an instance, the type name serves only the error message; without one, type and method
    // are joined into a single dotted path.
    if (ins != nullptr) {
        member = MemberReader(lua).Call(*ins, method);
    } else {
        member = lua->getItem(typeFullName + "." + method);
    }
    if (!member.IsFunction()) throw common::ArgumentException("no member " + method + " on " + typeFullName);
    script::Function fn(member);
    std::vector<common::Value> all;
    // The instance becomes the script function's self: Join on ins with "b" is called as Join(ins,
    // "b").
    if (ins != nullptr) all.push_back(*ins);
    all.insert(all.end(), args.begin(), args.end());
    return fn.CallWith(all).As<common::Value>();
}

void HotUpdateLayer::Install(const std::string& dataFolder) {
    using Kaltrin::HallLogicApi;
    HallLogicApi::HotFixGetBgMusicVolume = [] {
        return framework::GuardedPrefs::GetFloat(kMusicVolumeKey, 1.0f);
    };
    HallLogicApi::HotFixSetBgMusicVolume = [](float v) {
        framework::GuardedPrefs::SetFloat(kMusicVolumeKey, v);
    };
    HallLogicApi::HotFixGetEffectVolume = [] {
        return framework::GuardedPrefs::GetFloat(kEffectVolumeKey, 1.0f);
    };
    HallLogicApi::HotFixSetEffectVolume = [](float v) {
        framework::GuardedPrefs::SetFloat(kEffectVolumeKey, v);
    };
    HallLogicApi::HotFixLoadSceneAsync = [](const std::string& name, engine::LoadSceneMode mode) {
        return engine::SceneManager::LoadSceneAsync(name, mode);
    };
    HallLogicApi::HotFixLoadScene = [](const std::string& name, engine::LoadSceneMode mode) {
        engine::SceneManager::LoadSceneAsync(name, mode);
    };
    HallLogicApi::HotUpdateInvoke = &HotUpdateLayer::InvokeByName;

    engine::SceneManager::AddSceneSource(std::make_shared<engine::LoadedBundlesSceneSource>());
    engine::SceneManager::AddSceneSource(std::make_shared<engine::FolderSceneSource>(dataFolder));
    // The test runs at each event, so it follows the session's scene name of that moment.
    loadedId = engine::SceneManager::AddSceneLoaded([](engine::Scene scene, engine::LoadSceneMode mode) {
        if (IsGameScene(scene)) Kaltrin::GameSession::Instance()->OnLoadGameSceneComplete(scene, mode);
    });
    unloadedId = engine::SceneManager::AddSceneUnloaded([](engine::Scene scene) {
        if (IsGameScene(scene)) Kaltrin::GameSession::Instance()->OnUnloadGameSceneComplete(scene);
    });
}

void HotUpdateLayer::Uninstall() {
    Kaltrin::HallLogicApi::Reset();
    engine::SceneManager::RemoveSceneLoaded(loadedId);
    engine::SceneManager::RemoveSceneUnloaded(unloadedId);
    // Clears the whole list, including sources added by others, such as the boot scene's.
    engine::SceneManager::ClearSceneSources();
}

}  // namespace app
