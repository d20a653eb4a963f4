/*
 * Builds materials in memory, copies them, and reads them from JSON descriptions. Colours live in
 * a map keyed by property name; the texture placement and render queue are plain fields. Reading
 * splits the JSON along that line: the "colors" entries go through SetColor, while the remaining
 * keys go through the described fields. Errors in the description leave ReadFile as a
 * FormatException that starts with the origin.
 */
#include "engine/ui/Material.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>

#include "common/Errors.h"
#include "engine/Assets.h"
#include "engine/ComponentRegistry.h"

namespace engine {

Material::Material(std::string name) {
    SetName(std::move(name));
}

Handle<Material> Material::Create(std::string name) {
    return AdoptAsset(std::make_unique<Material>(std::move(name)));
}

// Checked() comes first, so nothing is created unless the original yields a material. The colour
// map is copied by value, so a later SetColor on either material leaves the other alone. The name
// is not carried over; the caller gives it.
Handle<Material> Material::Copy(const Handle<Material>& original, std::string name) {
    const Material& from = original.Checked();
    Handle<Material> copy = Create(std::move(name));
    copy->mainTextureOffset = from.mainTextureOffset;
    copy->mainTextureScale = from.mainTextureScale;
    copy->renderQueue = from.renderQueue;
    copy->colors_ = from.colors_;
    return copy;
}

void Material::SetColor(std::string_view property, Color value) {
    colors_.insert_or_assign(std::string(property), value);
}

// A property that was never set reads as Color::clear(), so use HasProperty to tell that from a
// stored clear colour.
Color Material::GetColor(std::string_view property) const {
    const auto it = colors_.find(property);
    return it == colors_.end() ? Color::clear() : it->second;
}

std::unique_ptr<Material> Material::ReadFile(std::string_view text, const std::string& origin,
                                             std::string name) {
    const auto fail = [&](const std::string& what) -> void {
        throw common::FormatException(origin + ": " + what);
    };
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        fail(std::string("invalid JSON: ") + e.what());
    }
    if (!j.is_object()) fail("a material description must be an object");
    // A material names nothing else: references are refused.
    struct NoReferences final : FieldContext {
        SceneObject& ObjectById(const std::string&) override { detail::ThrowField("no references here"); }
        Handle<Object> FindAsset(const std::string&, const std::function<bool(Object&)>&) override {
            return {};
        }
    } none;
    auto material = std::make_unique<Material>(std::move(name));
    // Holds the keys other than "colors", which the field setter gets in one object.
    nlohmann::json fields = nlohmann::json::object();
    try {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "colors") {
                fields[it.key()] = *it;
                continue;
            }
            if (!it->is_object()) detail::ThrowField("'colors' must map property names to colours");
            for (auto c = it->begin(); c != it->end(); ++c) {
                // Rethrown with the property name, so a bad value reads "<origin>: colour
                // '_TintColor': <reason>" once the outer catch has added the origin.
                try {
                    material->SetColor(c.key(), FieldConverter<Color>::Read(*c, none));
                } catch (const common::FormatException& e) {
                    detail::ThrowField("colour '" + c.key() + "': " + e.what());
                }
            }
        }
        // Collects the keys that the described fields take up. What is left in the file's object
        // is then an error, so a misspelt "renderQeue" is reported instead of being ignored.
        std::set<std::string> used;
        SceneFieldSetter<Material> setter(*material, fields, none, used);
        Describe(setter);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!used.contains(it.key())) detail::ThrowField("unknown key '" + it.key() + "'");
    } catch (const common::FormatException& e) {
        fail(e.what());
    }
    return material;
}

bool Material::HasProperty(std::string_view property) const {
    return colors_.contains(property);
}

}  // namespace engine
