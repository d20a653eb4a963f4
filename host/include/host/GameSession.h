#pragma once
// The process-wide game session: loads a game's asset bundle into a name-to-asset table, has the
// hall facade's scene loader load the game's scene with progress reports, and, once the hot-update
// layer reports the scene loaded, leads on to the script activity and the game's entry script.
// When the game scene is unloaded it tidies up and releases the bundle 20 seconds later.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/Behaviour.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "framework/GameController.h"
#include "script/Engine.h"

namespace Kaltrin {

// Progress of one load, 0 to 1.
using LoadGameProgressHandler = std::function<void(float progress)>;

class GameSession : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.GameSession";
    static constexpr const char* kObjectName = "Kaltrin.GameSession";
    // Seconds between leaving a game and releasing its bundle.
    static constexpr float kAutoreleaseDelay = 20.0f;

    using AssetTable = std::unordered_map<std::string, engine::Handle<engine::Object>>;

    // The session, created on first use.
    static engine::Handle<GameSession> Instance();
    // Destroys the session's object (at the end of the frame) and forgets it. Throws
    // common::NullReferenceException when there is no session.
    static void DestroyInstance();

    // Starts loading a game; returns at once.
    void LoadGame(const std::optional<std::string>& name, const std::string& luaMain,
                  const std::string& sceneName, LoadGameProgressHandler onProgress);
    void OnLoadGameSceneComplete(const engine::Scene& scene, engine::LoadSceneMode mode);
    void OnUnloadGameSceneComplete(const engine::Scene& scene);

    void Initialize();
    void ClearAssets(bool unloadBundle);
    void AddAsset(const engine::Handle<engine::Object>& asset);
    engine::Handle<engine::Object> GetAsset(const std::string& name);
    void GetSpriteAsset(const std::string& atlasName, const std::string& spriteName);
    void LoadGameScene();

    void DisableAutoreleaseAssets();
    void EnableAutoreleaseAssets();
    void ReleaseAssets();
    engine::Routine AutoreleaseAssetsCoroutine();

    AssetTable& assetsDict();

    bool autoreleaseAssets = false;
    std::optional<std::string> gameName;
    std::optional<std::string> gameSceneName;
    engine::Scene gameScene;
    std::optional<std::string> gameLuaMain;
    bool bundleLoaded = false;
    engine::Handle<GameController> gameController;

    // Pending release timer, 0 when none.
    std::uint32_t autoreleaseTimer() const { return autoreleaseCoroutineTimer; }
    bool hasProgressHandler() const { return static_cast<bool>(loadGameProgressHandler); }

    // The text of the loaded text asset `assetName`, for the script loader, which names the asset
    // (Lua::AssetScriptLoader).
    static std::optional<std::string> ScriptFromAssets(const std::string& assetName);

    // Forgets the session and its object (tests).
    static void Reset();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&GameSession::Initialize>("Initialize");
        d.template method<&GameSession::AddAsset>("AddAsset");
        d.template method<&GameSession::GetSpriteAsset>("GetSpriteAsset");
        d.template method<&GameSession::ClearAssets>("ClearAssets");
        d.template method<&GameSession::GetAsset>("GetAsset");
        d.template method<&GameSession::LoadGame>("LoadGame");
        d.template method<&GameSession::OnLoadGameSceneComplete>("OnLoadGameSceneComplete");
        d.template method<&GameSession::OnUnloadGameSceneComplete>("OnUnloadGameSceneComplete");
        d.template staticMethod<&GameSession::DestroyInstance>("DestroyInstance");
        d.template field<&GameSession::autoreleaseAssets>("autoreleaseAssets");
        d.template property<&GameSession::GetGameName>("gameName");
        d.template property<&GameSession::GetGameSceneName>("gameSceneName");
        d.template property<&GameSession::GetGameScene>("gameScene");
        d.template property<&GameSession::GetGameLuaMain>("gameLuaMain");
        d.template property<&GameSession::GetBundleLoaded>("bundleLoaded");
        d.template property<&GameSession::GetGameController>("gameController");
        d.template property<&GameSession::assetsDict>("assetsDict");
        d.template staticProperty<&GameSession::Instance>("Instance");
    }

  protected:
    void Awake() override;

  private:
    void OnBundleProgress(bool done, float progress, const std::shared_ptr<const std::exception>& e);
    void OnLoadGameSceneProgress(float p);
    void StartSceneRoutine();
    engine::Routine LoadGameSceneCoroutine();

    std::optional<std::string> GetGameName() const { return gameName; }
    std::optional<std::string> GetGameSceneName() const { return gameSceneName; }
    engine::Scene GetGameScene() const { return gameScene; }
    std::optional<std::string> GetGameLuaMain() const { return gameLuaMain; }
    bool GetBundleLoaded() const { return bundleLoaded; }
    engine::Handle<GameController> GetGameController() const { return gameController; }

    std::uint32_t autoreleaseCoroutineTimer = 0;
    std::optional<AssetTable> _assetsDict;
    LoadGameProgressHandler loadGameProgressHandler;
    engine::RoutineRef sceneRoutine_;
};

}  // namespace Kaltrin

// The asset table in scripts: a new script table of asset names to assets, read from the session's
// table at each read.
template <>
struct script::Convert<Kaltrin::GameSession::AssetTable> {
    static void Push(lua_State* L, const Kaltrin::GameSession::AssetTable& table) {
        lua_createtable(L, 0, static_cast<int>(table.size()));
        for (const auto& [name, asset] : table) {
            if (!asset) continue;
            lua_pushlstring(L, name.data(), name.size());
            Convert<engine::Handle<engine::Object>>::Push(L, asset);
            lua_rawset(L, -3);
        }
    }
};
