#pragma once
// A scene as a value: copies refer to the same scene. Its name and path stay readable after
// it is unloaded (the unload notification still names it); IsValid() and isLoaded() then are false.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
template <class T>
class Handle;

namespace detail {
struct SceneData;
}

class Scene {
  public:
    static constexpr const char* kScriptName = "Engine.Scene";

    Scene() = default;
    explicit Scene(std::shared_ptr<detail::SceneData> data) : data_(std::move(data)) {}

    bool IsValid() const;
    bool isLoaded() const;
    // The last segment of the path ("LuaGameScene" for "Scenes/LuaGameScene").
    std::string name() const;
    // The name the scene was loaded by.
    std::string path() const;
    int handle() const;
    std::vector<Handle<SceneObject>> GetRootSceneObjects() const;
    int rootCount() const;

    friend bool operator==(const Scene& a, const Scene& b) { return a.data_ == b.data_; }

    const std::shared_ptr<detail::SceneData>& data() const { return data_; }

    template <class D>
    static void Describe(D& d) {
        d.template property<&Scene::name>("name");
        d.template property<&Scene::path>("path");
        d.template property<&Scene::isLoaded>("isLoaded");
        d.template property<&Scene::rootCount>("rootCount");
        d.template method<&Scene::IsValid>("IsValid");
        d.template method<&Scene::GetRootSceneObjects>("GetRootSceneObjects");
    }

  private:
    std::shared_ptr<detail::SceneData> data_;
};

}  // namespace engine
