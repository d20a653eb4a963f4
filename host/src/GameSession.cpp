#include "host/GameSession.h"

#include "common/Errors.h"
#include "common/Format.h"
#include "common/Reporting.h"
#include "common/Value.h"
#include "engine/Assets.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "framework/HostLog.h"
#include "framework/NetMsgDispatcher.h"
#include "host/BundleLoader.h"
#include "host/GameLoadResult.h"
#include "host/HallLogicApi.h"
#include "host/HelperTimer.h"
#include "host/Lua.h"
#include "host/LuaActivity.h"
#include "host/Messenger.h"

namespace Kaltrin {

namespace {

engine::Handle<GameSession>& Session() {
    static engine::Handle<GameSession> instance;
    return instance;
}

// Serialises creating and destroying the session.
std::mutex _locker;

// The engine's scene loader reports up to 0.9 until the scene is activated.
constexpr float kSceneLoadedProgress = 0.9f;

}  // namespace

engine::Handle<GameSession> GameSession::Instance() {
    if (!Session()) {
        std::lock_guard<std::mutex> lock(_locker);
        engine::Handle<engine::SceneObject> go = engine::SceneObject::Create(kObjectName);
        Session() = go->AddComponent<GameSession>();
        Session()->Initialize();
        // Outside the editor, scripts are the loaded bundle's text assets.
        Lua::SetScriptLoader(Lua::AssetScriptLoader(&GameSession::ScriptFromAssets));
    }
    return Session();
}

void GameSession::DestroyInstance() {
    std::lock_guard<std::mutex> lock(_locker);
    engine::Object::Destroy(Session()->sceneObject());
    Session().Reset();
}

// Clears the shared handle before destroying the object, so code that runs during the immediate
// destruction no longer finds this session there.
void GameSession::Reset() {
    engine::Handle<GameSession> session = Session();
    Session().Reset();
    if (session) engine::Object::DestroyImmediate(session->sceneObject());
}

void GameSession::Awake() {
    engine::Object::KeepAcrossScenes(sceneObject());
}

void GameSession::Initialize() {
    gameName.reset();
    gameSceneName.reset();
    gameLuaMain.reset();
    ClearAssets(false);
}

GameSession::AssetTable& GameSession::assetsDict() {
    if (!_assetsDict) _assetsDict.emplace();
    return *_assetsDict;
}

// Empties the table and marks the bundle as not loaded; unloadBundle decides whether BundleLoader
// unloads it as well. Initialize passes false, so it resets only this object's state.
void GameSession::ClearAssets(bool unloadBundle) {
    assetsDict().clear();
    if (unloadBundle) BundleLoader::UnloadAssetBundle();
    bundleLoaded = false;
}

void GameSession::AddAsset(const engine::Handle<engine::Object>& asset) {
    if (!_assetsDict || !asset) return;
    auto [it, added] = _assetsDict->try_emplace(asset->GetName(), asset);
    // Of two assets of one name a sprite wins; anything else keeps the first.
    if (!added && engine::HandleCast<engine::Sprite>(asset)) it->second = asset;
}

engine::Handle<engine::Object> GameSession::GetAsset(const std::string& name) {
    auto it = assetsDict().find(name);
    return it == assetsDict().end() ? engine::Handle<engine::Object>() : it->second;
}

void GameSession::GetSpriteAsset(const std::string&, const std::string&) {}

// The cast gives an empty handle for an asset of another type, so an unknown name and a non-text
// asset both end as "no script".
std::optional<std::string> GameSession::ScriptFromAssets(const std::string& assetName) {
    engine::Handle<engine::TextAsset> text =
        engine::HandleCast<engine::TextAsset>(Instance()->GetAsset(assetName));
    if (!text) return std::nullopt;
    return text->text();
}

void GameSession::LoadGame(const std::optional<std::string>& name, const std::string& luaMain,
                           const std::string& sceneName, LoadGameProgressHandler onProgress) {
    if (!name || name->empty()) {
        framework::NetMsgDispatcher::Active = true;
        framework::HostLog::Info("GameSession: gameName cannot be empty.");
        return;
    }
    if (onProgress) loadGameProgressHandler = std::move(onProgress);
    // The pending release has to be cancelled before the load goes on, or it could fire midway and
    // unload the bundle the game needs.
    DisableAutoreleaseAssets();
    Lua::DestoryInstance();
    // A new load supersedes a scene load that is still running.
    if (sceneRoutine_) StopRoutine(sceneRoutine_);
    sceneRoutine_ = {};
    // The same game with its bundle still loaded goes straight to the scene. This path leaves the
    // stored names as they are, so the scene loaded is the one from the earlier call.
    if (bundleLoaded && *name == gameName) {
        StartSceneRoutine();
        return;
    }
    gameLuaMain = luaMain;
    gameName = name;
    gameSceneName = sceneName;
    ClearAssets(true);
    assetsDict().clear();
    // Progress may be reported after this object is gone, so the callback holds an engine handle
    // and tests it instead of capturing this.
    engine::Handle<GameSession> self(this);
    BundleLoader::LoadBundle([self](bool done, float progress, std::shared_ptr<const std::exception> e) {
        if (self) self->OnBundleProgress(done, progress, e);
    });
}

void GameSession::OnBundleProgress(bool done, float progress,
                                   const std::shared_ptr<const std::exception>& e) {
    if (e) {
        engine::Debug::LogError(e->what());
        return;
    }
    if (done) {
        bundleLoaded = true;
        StartSceneRoutine();
    } else if (loadGameProgressHandler) {
        // The bundle takes the first 0.7 of the range: a bundle progress of 0.5 is reported as
        // 0.35.
        loadGameProgressHandler(progress * 0.7f);
    }
}

void GameSession::LoadGameScene() {
    StartSceneRoutine();
}

void GameSession::StartSceneRoutine() {
    if (sceneRoutine_) StopRoutine(sceneRoutine_);
    sceneRoutine_ = StartRoutine(LoadGameSceneCoroutine());
}

engine::Routine GameSession::LoadGameSceneCoroutine() {
    const std::string sceneName = gameSceneName.value_or("");
    const HallLogicApi::SceneOperation op =
        HallLogicApi::LoadSceneAsync(sceneName, engine::LoadSceneMode::Single);
    if (!op) {
        // Without a scene loader nothing would ever report; end the load with a clear line instead.
        framework::HostLog::Error("GameSession: no scene loading operation for " + sceneName +
                                  " (no scene loader installed, or the scene was not found)");
        GameLoadResults::Report(GameLoadResult::SceneFailed, "no scene loading operation for " + sceneName);
        co_return;
    }
    for (;;) {
        if (op->failed()) {
            // A failed load never reaches its end; stop rather than wait forever.
            framework::HostLog::Error("GameSession: loading scene " + sceneName + " failed: " + op->error());
            GameLoadResults::Report(GameLoadResult::SceneFailed,
                                    "loading scene " + sceneName + " failed: " + op->error());
            co_return;
        }
        const float p = op->progress() / kSceneLoadedProgress;
        if (!(p < 0.9999f)) break;
        OnLoadGameSceneProgress(p);
        co_await engine::NextFrame();
    }
    OnLoadGameSceneProgress(1.0f);
}

void GameSession::OnLoadGameSceneProgress(float p) {
    framework::HostLog::Info("loadScene progress:" + common::Value(p).ToString());
    if (loadGameProgressHandler) loadGameProgressHandler(p * 0.3f + 0.7f);
}

void GameSession::OnLoadGameSceneComplete(const engine::Scene& scene, engine::LoadSceneMode) {
    framework::HostLog::Info("OnLoadGameSceneComplete :" + scene.name());
    // The line reads True when the scene has no such object, as the hall has always logged it.
    const bool noAtlasLoader = !engine::SceneObject::Find("AtlasLoader");
    framework::HostLog::Info(common::Format("AtlasLoader:{0}", noAtlasLoader));
    loadGameProgressHandler = nullptr;
    // A game that loads itself again leaves its old scene after its LoadGame has run: that unload
    // scheduled a release of the bundle the game is now running on.
    if (bundleLoaded) DisableAutoreleaseAssets();
    LuaActivity::GetActivity();
    gameController = LuaActivity::GetGameController();
    gameScene = engine::SceneManager::GetActiveScene();
}

void GameSession::OnUnloadGameSceneComplete(const engine::Scene& scene) {
    framework::HostLog::Info("OnUnloadGameSceneComplete :" + scene.name());
    common::RunReporting(
        [&] {
            Messenger::Cleanup();
            framework::HostLog::Info("OnLoadGameSceneComplete ----001");
            gameController.Reset();
            Lua::DestoryInstance();
            framework::HostLog::Info("OnLoadGameSceneComplete ----002");
            EnableAutoreleaseAssets();
            framework::HostLog::Info("OnLoadGameSceneComplete ----003");
        },
        [](const std::exception* e) {
            if (e != nullptr) {
                framework::HostLog::Error("OnUnloadGameSceneComplete exp", *e);
            } else {
                framework::HostLog::Error("OnUnloadGameSceneComplete exp\nunknown error");
            }
        });
    framework::HostLog::Info("OnUnloadGameSceneComplete Finish:" + scene.name());
}

// Zero stands for "no timer": HelperTimer counts its ids up from 1, so this may be called with
// nothing pending.
void GameSession::DisableAutoreleaseAssets() {
    HelperTimer::Kill(autoreleaseCoroutineTimer);
    autoreleaseCoroutineTimer = 0;
}

// Restarts the countdown, so at most one release is pending. The handle test makes the callback do
// nothing once the session is destroyed.
void GameSession::EnableAutoreleaseAssets() {
    DisableAutoreleaseAssets();
    engine::Handle<GameSession> self(this);
    autoreleaseCoroutineTimer = HelperTimer::Wait(
        kAutoreleaseDelay,
        [self] {
            if (self) self->ReleaseAssets();
        },
        HelperTimer::kClientFlag, false);
}

// The game's name is kept but bundleLoaded becomes false, so a later LoadGame of the same game
// loads the bundle again.
void GameSession::ReleaseAssets() {
    framework::HostLog::Info("ReleaseAssets Start");
    ClearAssets(true);
    DisableAutoreleaseAssets();
}

engine::Routine GameSession::AutoreleaseAssetsCoroutine() {
    framework::HostLog::Info("AutoreleaseAssetsCoroutine start");
    co_await engine::WaitSeconds(kAutoreleaseDelay);
    framework::HostLog::Info("AutoreleaseAssetsCoroutine after 20s");
    ReleaseAssets();
}

}  // namespace Kaltrin
