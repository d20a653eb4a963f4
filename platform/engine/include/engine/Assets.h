#pragma once
// Assets: text assets, sprites and object templates. They come from bundles, from the
// resources folder or from code; a bundle's assets die when it is unloaded with its objects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

namespace detail {
struct Description;
}

class Component;

// Hands a new loose asset to the engine, which owns it until it is destroyed, as it owns its
// own assets; for asset classes defined outside the engine. Throws ArgumentException for a null
// asset and for a scene object or component, which belong to a scene object tree instead.
Handle<Object> AdoptAsset(std::unique_ptr<Object> asset);
template <class T>
Handle<T> AdoptAsset(std::unique_ptr<T> asset) {
    static_assert(!std::is_base_of_v<Component, T> && !std::is_same_v<T, SceneObject>,
                  "scene objects and components are not loose assets");
    T* raw = asset.get();
    AdoptAsset(std::unique_ptr<Object>(std::move(asset)));
    return Handle<T>(raw);
}

// An asset file kind that a layer above the engine defines (materials): a file whose name ends
// in the suffix (".material.json"), in a bundle or in the resources folder, becomes the asset
// that the reader makes of its text; the name is the file name without the suffix. The reader
// throws common::FormatException with a text that starts with the origin. Kinds survive
// ResetForTests; adding a suffix again replaces its reader.
using AssetFileReader = std::unique_ptr<Object> (*)(std::string_view text, const std::string& origin,
                                                    std::string name);
void AddAssetFileKind(std::string suffix, AssetFileReader reader);

class TextAsset final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.TextAsset";

    // A loose asset owned by the engine until destroyed.
    static Handle<TextAsset> Create(std::string name, std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template property<&TextAsset::bytes>("bytes");
        d.template property<&TextAsset::text>("text");
    }

    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

  private:
    std::vector<std::uint8_t> bytes_;
};

// A sprite as far as a headless engine needs it: a name, a pixel size and, optionally, the
// name of the texture it is cut from. No image data is decoded.
class Sprite final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.Sprite";

    static Handle<Sprite> Create(std::string name, int width, int height,
                                 std::optional<std::string> texture = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rect rect() const { return Rect(0, 0, static_cast<float>(width_), static_cast<float>(height_)); }
    const std::optional<std::string>& texture() const { return texture_; }

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template property<&Sprite::rect>("rect");
    }

    Sprite(std::string name, int width, int height, std::optional<std::string> texture);

  private:
    int width_;
    int height_;
    std::optional<std::string> texture_;
};

// An object tree from a template description, ready to be instantiated.
class Template final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.Template";

    Template(std::string name, std::shared_ptr<const detail::Description> description);
    const std::shared_ptr<const detail::Description>& description() const { return description_; }
    // The file the template was read from, for error texts.
    const std::string& origin() const;

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
    }

  private:
    std::shared_ptr<const detail::Description> description_;
};

// Templates, sprites and text assets by path from the resources folder:
//   <folder>/<path>.template.json   a template
//   <folder>/<path>.sprite.json     a sprite  {"width":..,"height":..,"texture":..}
//   <folder>/<path><suffix>         an asset of a kind added with AddAssetFileKind
//   <folder>/<path>.txt|.bytes|.json|.lua   a text asset
// then, when the folder has none, the first loaded bundle with an entry of that path.
class Resources {
  public:
    static constexpr const char* kScriptName = "Engine.Resources";

    static void SetFolder(std::string folder);
    static std::string folder();
    // Null when nothing is there or the path would leave the folder; throws FormatException
    // naming the file when a template or sprite file is malformed. Loaded once, then cached.
    static Handle<Object> Load(std::string_view path);
    template <class T>
    static Handle<T> Load(std::string_view path) {
        return HandleCast<T>(Load(path));
    }

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<static_cast<Handle<Object> (*)(std::string_view)>(&Resources::Load)>("Load");
    }
};

}  // namespace engine
