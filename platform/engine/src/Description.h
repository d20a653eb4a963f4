#pragma once
// Scene and template descriptions: parsed and checked once, built as often as needed.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Assets.h"
#include "engine/Math.h"

namespace engine::detail {

struct SceneData;

// Descriptions come from downloads, and reading, building, copying and destroying trees all
// recurse: deeper ones are refused with a FormatException (an InvalidOperationException for
// Instantiate of a live tree).
constexpr int kMaxJsonDepth = 256;    // arrays and objects inside one another, in any JSON text
constexpr int kMaxObjectDepth = 100;  // scene objects inside one another

struct ComponentDesc {
    std::string type;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct ObjectDesc {
    std::string name;
    std::string id;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
    std::string where;  // "objects[0]/children[1] 'Name'", for error texts
};

struct Description {
    std::string origin;
    std::vector<ObjectDesc> roots;
    Handle<AssetBundle> bundle;  // assets are looked up here first
};

// Throw FormatException texts that start with the origin.
std::shared_ptr<Description> ParseScene(std::string_view text, const std::string& origin);
std::shared_ptr<Description> ParseTemplate(std::string_view text, const std::string& origin);
std::unique_ptr<Sprite> ParseSprite(std::string_view text, const std::string& origin,
                                    std::string defaultName);

struct AssetFileKind {
    std::string suffix;
    AssetFileReader reader;
};
// The added kinds, in the order added.
const std::vector<AssetFileKind>& AssetFileKinds();
// Reads a file of an added kind into an asset that the engine owns; a reader that makes
// nothing fails with FormatException.
Handle<Object> ReadAddedAsset(AssetFileReader reader, std::string_view text, const std::string& origin,
                              std::string name);

// The first of the bundle's assets of that name that satisfies accept (made on first use);
// null when none. Throws FormatException for a malformed entry.
Handle<Object> FindBundleAsset(AssetBundle& bundle, const std::string& name,
                               const std::function<bool(Object&)>& accept);

// Builds the trees without waking them (the caller wakes them); on failure nothing stays and
// the FormatException names the origin and the place.
std::vector<SceneObject*> Build(const Description& d, const std::shared_ptr<SceneData>& scene,
                                Transform* parent);
Handle<SceneObject> InstantiateTemplate(const Template& t, Transform* parent);

}  // namespace engine::detail
