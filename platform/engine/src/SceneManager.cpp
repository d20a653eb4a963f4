/*
 * Finds scene files, turns load and unload requests into operations, and passes queries and event
 * handlers on to World. LoadSceneAsync fetches the file when it is called; the returned operation
 * then advances by one step per frame, driven by World::Step. A request that can't begin is logged
 * and yields null, while a load that fails later finishes with its error text set.
 */
#include "engine/SceneManager.h"
#include "Description.h"
#include "Paths.h"
#include "World.h"
#include "engine/AssetBundle.h"
#include "engine/Debug.h"

namespace engine {

using detail::SceneData;
using detail::World;

// ---- sources ------------------------------------------------------------------------------

std::optional<SceneFile> FolderSceneSource::Find(const std::string& sceneName) {
    // A name that fails the path check counts as not found, so World goes on to the next source.
    if (!common::IsSafeRelativePath(sceneName)) return std::nullopt;
    // With folder "data", the scene "levels/Forest" is looked up as
    // "data/levels/Forest.scene.json".
    std::string file = folder_ + "/" + sceneName + ".scene.json";
    auto text = detail::ReadGameFile(file);
    if (!text) return std::nullopt;
    return SceneFile{file, std::move(*text)};
}

std::optional<SceneFile> LoadedBundlesSceneSource::Find(const std::string& sceneName) {
    // Bundles are asked in list order and the first one that has the scene wins.
    for (AssetBundle* b : World::Instance().bundles())
        if (auto f = b->FindScene(sceneName)) return f;
    return std::nullopt;
}

// ---- operations ---------------------------------------------------------------------------

namespace {

// Has two bases for two users: the caller polls progress and completion through AsyncOperation,
// and World advances the work through Stepper.
class SceneLoad final : public AsyncOperation, public detail::Stepper {
  public:
    SceneLoad(std::string name, SceneFile file, LoadSceneMode mode)
        : name_(std::move(name)), file_(std::move(file)), mode_(mode) {}

    bool Step() override {
        auto& w = World::Instance();
        try {
            // The increment makes each call run one stage: the first parses, the second only
            // reports progress, and the third builds. A load therefore takes three frames.
            // Returning true, on success or failure, lets World drop the operation.
            switch (stage_++) {
                case 0:
                    desc_ = detail::ParseScene(file_.text, file_.origin);
                    file_.text.clear();
                    progress_ = 0.5f;
                    return false;
                case 1:
                    progress_ = 0.9f;
                    return false;
                default:
                    break;
            }
            auto scene = w.NewScene(name_);
            // Build is an argument, so it completes before AddLoadedScene starts. If it throws, a
            // Single load hasn't yet unloaded the old scenes.
            w.AddLoadedScene(scene, detail::Build(*desc_, scene, nullptr), mode_);
            progress_ = 1;
            // Set before the event, so that handlers already see the operation as finished.
            done_ = true;
            w.sceneLoaded().Raise(Scene(scene), mode_);
        } catch (const std::exception& e) {
            error_ = e.what();
            Debug::LogError(std::string("Scene '") + name_ + "' failed to load: " + error_);
            done_ = true;
        }
        return true;
    }

  private:
    std::string name_;
    SceneFile file_;
    LoadSceneMode mode_;
    int stage_ = 0;
    std::shared_ptr<detail::Description> desc_;
};

class SceneUnload final : public AsyncOperation, public detail::Stepper {
  public:
    explicit SceneUnload(std::shared_ptr<SceneData> scene) : scene_(std::move(scene)) {}
    bool Step() override {
        // The scene may have gone between the request and this step, for example through a Single
        // load; the operation then just completes.
        if (scene_->loaded) World::Instance().UnloadScene(scene_);
        progress_ = 1;
        done_ = true;
        return true;
    }

  private:
    std::shared_ptr<SceneData> scene_;
};

}  // namespace

Scene SceneManager::GetActiveScene() {
    return Scene(World::Instance().activeScene());
}

bool SceneManager::SetActiveScene(const Scene& scene) {
    // World answers false for an empty, unloaded or kept scene and leaves the active scene as it
    // was.
    return World::Instance().SetActiveScene(scene.data());
}

int SceneManager::sceneCount() {
    return static_cast<int>(World::Instance().scenes().size());
}

Scene SceneManager::GetSceneAt(int index) {
    const auto& s = World::Instance().scenes();
    if (index < 0 || index >= static_cast<int>(s.size()))
        throw common::ArgumentException("The scene index " + std::to_string(index) + " is out of range.");
    return Scene(s[static_cast<std::size_t>(index)]);
}

Scene SceneManager::GetSceneByName(const std::string& name) {
    // A scene answers to its short name and to its full path. If several match, the earliest in
    // World's list is returned; if none does, an empty Scene.
    for (auto& s : World::Instance().scenes())
        if (s->name == name || s->path == name) return Scene(s);
    return {};
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& sceneName,
                                                             LoadSceneMode mode) {
    auto& w = World::Instance();
    // The lookup happens in the call itself, so a missing scene is reported to the caller at once
    // and not some frames later.
    if (auto file = w.FindSceneFile(sceneName)) {
        auto op = std::make_shared<SceneLoad>(sceneName, std::move(*file), mode);
        w.AddOperation(op);
        return op;
    }
    Debug::LogError("Scene '" + sceneName + "' couldn't be loaded: no scene source has it.");
    return nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const Scene& scene) {
    auto& w = World::Instance();
    // The kept scene holds the objects that outlive scene changes, and it isn't part of scenes(),
    // so it can't be unloaded here.
    if (!scene.IsValid() || scene.data() == w.keptScene()) {
        Debug::LogError("Scene to unload is invalid");
        return nullptr;
    }
    // UnloadScene picks the next active scene from those that remain, so at least one other must
    // be loaded.
    if (w.scenes().size() == 1) {
        Debug::LogError("Unloading the last loaded scene '" + scene.name() + "' is not supported.");
        return nullptr;
    }
    auto op = std::make_shared<SceneUnload>(scene.data());
    w.AddOperation(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& sceneName) {
    // An unknown name becomes an empty Scene, which the other overload logs and turns into null.
    return UnloadSceneAsync(GetSceneByName(sceneName));
}

int SceneManager::AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler) {
    return World::Instance().sceneLoaded().Add(std::move(handler));
}
void SceneManager::RemoveSceneLoaded(int id) {
    World::Instance().sceneLoaded().Remove(id);
}
int SceneManager::AddSceneUnloaded(std::function<void(Scene)> handler) {
    return World::Instance().sceneUnloaded().Add(std::move(handler));
}
void SceneManager::RemoveSceneUnloaded(int id) {
    World::Instance().sceneUnloaded().Remove(id);
}

void SceneManager::AddSceneSource(std::shared_ptr<ISceneSource> source) {
    // World's search calls Find on each source without testing the pointer, so null is refused at
    // the door.
    if (!source) throw common::ArgumentNullException("source");
    World::Instance().AddSceneSource(std::move(source));
}
void SceneManager::ClearSceneSources() {
    World::Instance().ClearSceneSources();
}

}  // namespace engine
