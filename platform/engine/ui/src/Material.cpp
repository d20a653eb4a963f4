#include "engine/ui/Material.h"

#include <common/Errors.h>
#include <engine/Assets.h>

#include <memory>

namespace engine {

Material::Material(std::string name) {
    SetName(std::move(name));
}

Handle<Material> Material::Create(std::string name) {
    return AdoptAsset(std::make_unique<Material>(std::move(name)));
}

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

Color Material::GetColor(std::string_view property) const {
    const auto it = colors_.find(property);
    return it == colors_.end() ? Color::clear() : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    return colors_.contains(property);
}

}  // namespace engine
