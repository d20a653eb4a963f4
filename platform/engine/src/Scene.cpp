/*
 * Reads scene data through a shared handle: an empty handle answers with empty strings, 0 or an
 * empty list, and one to an unloaded scene keeps its name and path though IsValid is false.
 */
#include "engine/Scene.h"
#include "World.h"
#include "engine/SceneObject.h"

namespace engine {

bool Scene::IsValid() const {
    return data_ && data_->loaded;
}
bool Scene::isLoaded() const {
    return IsValid();
}
std::string Scene::name() const {
    return data_ ? data_->name : std::string();
}
std::string Scene::path() const {
    return data_ ? data_->path : std::string();
}
int Scene::handle() const {
    return data_ ? data_->id : 0;
}
int Scene::rootCount() const {
    return data_ ? static_cast<int>(data_->roots.size()) : 0;
}
std::vector<Handle<SceneObject>> Scene::GetRootSceneObjects() const {
    // The result is a copy, so destroying or reparenting a root doesn't disturb a caller's loop.
    std::vector<Handle<SceneObject>> out;
    if (data_)
        for (SceneObject* go : data_->roots) out.emplace_back(go);
    return out;
}

}  // namespace engine
