/*
 * Creates loose assets, keeps the list of added file kinds and finds resources by path. New assets
 * pass to the World as their owner, and callers get handles. Bundles and Resources::Load share the
 * same list of kinds, so one registration serves both. A resource is looked for in the cache, then
 * in the resources folder, then in the loaded bundles.
 */
#include "engine/Assets.h"
#include "Description.h"
#include "Paths.h"
#include "World.h"
#include "engine/AssetBundle.h"

namespace engine {

using detail::World;

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    SetName(std::move(name));
}

// Takes ownership and passes it to the World. Scene objects and components are refused whatever
// their static type, as the test is made on the dynamic one.
Handle<Object> AdoptAsset(std::unique_ptr<Object> asset) {
    if (!asset) throw common::ArgumentNullException("asset");
    if (dynamic_cast<SceneObject*>(asset.get()) || dynamic_cast<Component*>(asset.get()))
        throw common::ArgumentException("scene objects and components are not loose assets");
    return Handle<Object>(World::Instance().OwnAsset(std::move(asset)));
}

namespace {
// Being local to the function, the list is built on first use, so kinds can be registered even
// during static initialisation in another source file.
std::vector<detail::AssetFileKind>& Kinds() {
    static std::vector<detail::AssetFileKind> kinds;
    return kinds;
}
}  // namespace

void AddAssetFileKind(std::string suffix, AssetFileReader reader) {
    if (suffix.empty() || !reader)
        throw common::ArgumentException("an asset file kind needs a suffix and a reader");
    auto& kinds = Kinds();
    for (auto& kind : kinds) {
        // A known suffix gets its reader replaced in place and keeps its position, which matters
        // because lookups take the first match.
        if (kind.suffix == suffix) {
            kind.reader = reader;
            return;
        }
    }
    kinds.push_back({std::move(suffix), reader});
}

const std::vector<detail::AssetFileKind>& detail::AssetFileKinds() {
    return Kinds();
}

// A reader may return null, which is reported as a malformed file. What it does return passes the
// same checks as any adopted asset.
Handle<Object> detail::ReadAddedAsset(AssetFileReader reader, std::string_view text,
                                      const std::string& origin, std::string name) {
    std::unique_ptr<Object> asset = reader(text, origin, std::move(name));
    if (!asset) throw common::FormatException(origin + ": the file makes no asset");
    return AdoptAsset(std::move(asset));
}

Handle<TextAsset> TextAsset::Create(std::string name, std::vector<std::uint8_t> bytes) {
    return AdoptAsset(std::make_unique<TextAsset>(std::move(name), std::move(bytes)));
}

Sprite::Sprite(std::string name, int width, int height, std::optional<std::string> texture)
    : width_(width), height_(height), texture_(std::move(texture)) {
    SetName(std::move(name));
}

Handle<Sprite> Sprite::Create(std::string name, int width, int height, std::optional<std::string> texture) {
    // Zero is allowed; only negative sizes throw.
    if (width < 0 || height < 0)
        throw common::ArgumentOutOfRangeException("A sprite's size cannot be negative.");
    return AdoptAsset(std::make_unique<Sprite>(std::move(name), width, height, std::move(texture)));
}

Template::Template(std::string name, std::shared_ptr<const detail::Description> description)
    : description_(std::move(description)) {
    SetName(std::move(name));
}

const std::string& Template::origin() const {
    return description_->origin;
}

// ---- Resources ----------------------------------------------------------------------------

void Resources::SetFolder(std::string folder) {
    World::Instance().SetResourcesFolder(std::move(folder));
}

std::string Resources::folder() {
    return World::Instance().resourcesFolder();
}

// Returns null for an unsafe path or when nothing is found. A file that exists but is malformed
// makes the parser's exception leave this call, and no later source is tried.
Handle<Object> Resources::Load(std::string_view path) {
    auto& w = World::Instance();
    if (!common::IsSafeRelativePath(path)) return {};
    std::string key(path);
    if (Handle<Object> cached = w.CachedResource(key)) return cached;
    Handle<Object> made;
    if (!w.resourcesFolder().empty()) {
        const std::string base = w.resourcesFolder() + "/" + key;
        const std::string name = detail::LastSegment(path);
        if (auto text = detail::ReadGameFile(base + ".template.json")) {
            auto desc = detail::ParseTemplate(*text, base + ".template.json");
            made = Handle<Object>(w.OwnAsset(std::make_unique<Template>(name, std::move(desc))));
        } else if (auto sprite = detail::ReadGameFile(base + ".sprite.json")) {
            made = Handle<Object>(w.OwnAsset(detail::ParseSprite(*sprite, base + ".sprite.json", name)));
        }
        // Added kinds come after templates and sprites but before plain text, so a registered
        // suffix such as ".lua" takes precedence over the text fallback.
        for (const auto& kind : detail::AssetFileKinds()) {
            if (made) break;
            if (auto text = detail::ReadGameFile(base + kind.suffix))
                made = detail::ReadAddedAsset(kind.reader, *text, base + kind.suffix, name);
        }
        if (!made) {
            // The order decides between files with the same stem: "notes.txt" wins over
            // "notes.json".
            for (const char* ext : {".txt", ".bytes", ".json", ".lua"}) {
                if (auto bytes = detail::ReadGameFile(base + ext)) {
                    made = Handle<Object>(w.OwnAsset(std::make_unique<TextAsset>(
                        name, std::vector<std::uint8_t>(bytes->begin(), bytes->end()))));
                    break;
                }
            }
        }
    }
    // A game's own resources ride in its bundle, under the same paths.
    for (std::size_t i = 0; !made && i < w.bundles().size(); ++i) made = w.bundles()[i]->LoadAssetAtPath(key);
    // Only hits are cached, so a resource that was missing is looked up again on the next call.
    if (made) w.CacheResource(key, made);
    return made;
}

}  // namespace engine
