#pragma once
// Loaded scenes, the active scene and asynchronous loading from scene descriptions.
//
// A scene is found by name through the registered scene sources, first match wins. Loading
// takes three frames: the description is read and checked (progress 0.5), the scene waits for
// activation (0.9), then it is activated: in Single mode every loaded scene is unloaded first
// (objects kept across scene changes survive), the new objects wake, the scene becomes active
// and sceneLoaded is raised (isDone, progress 1).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/AsyncOperation.h"
#include "engine/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

// A scene description's text and where it came from (used in error texts).
struct SceneFile {
    std::string origin;
    std::string text;
};

class ISceneSource {
  public:
    virtual ~ISceneSource() = default;
    // The description of the scene, or nothing when this source does not have it.
    virtual std::optional<SceneFile> Find(const std::string& sceneName) = 0;
};

// <folder>/<sceneName>.scene.json; names that would leave the folder are not found.
class FolderSceneSource final : public ISceneSource {
  public:
    explicit FolderSceneSource(std::string folder) : folder_(std::move(folder)) {}
    std::optional<SceneFile> Find(const std::string& sceneName) override;

  private:
    std::string folder_;
};

// Scenes inside the loaded asset bundles, by path ("Scenes/LuaGameScene") or by name.
class LoadedBundlesSceneSource final : public ISceneSource {
  public:
    std::optional<SceneFile> Find(const std::string& sceneName) override;
};

class SceneManager {
  public:
    static constexpr const char* kScriptName = "Engine.SceneManager";

    static Scene GetActiveScene();
    static bool SetActiveScene(const Scene& scene);
    static int sceneCount();
    static Scene GetSceneAt(int index);
    // By name or path among the loaded scenes; an invalid scene when none.
    static Scene GetSceneByName(const std::string& name);

    // Null (and an error in the engine log) when no source has the scene.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& sceneName,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // Null (and an error in the engine log) for a scene that is not loaded, or the last one.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const Scene& scene);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& sceneName);

    // Subscriptions return an id for removal; subscribers run in order of subscription.
    static int AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler);
    static void RemoveSceneLoaded(int id);
    static int AddSceneUnloaded(std::function<void(Scene)> handler);
    static void RemoveSceneUnloaded(int id);

    static void AddSceneSource(std::shared_ptr<ISceneSource> source);
    static void ClearSceneSources();

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&SceneManager::GetActiveScene>("GetActiveScene");
        d.template staticMethod<&SceneManager::GetSceneAt>("GetSceneAt");
        d.template staticMethod<&SceneManager::GetSceneByName>("GetSceneByName");
        d.template staticProperty<&SceneManager::sceneCount>("sceneCount");
    }
};

}  // namespace engine
