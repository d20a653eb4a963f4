/*
 * Hands out private material copies on demand: material() and materials() replace a shared
 * material in its slot with a copy, while sharedMaterial() returns the slot as it is. The copies
 * are remembered in instances_, which tells later calls not to copy again and tells the destructor
 * what to destroy.
 */
#include "engine/ui/Renderer.h"

#include <algorithm>

namespace engine {

Handle<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? Handle<Material>() : sharedMaterials.front();
}

void Renderer::SetSharedMaterial(const Handle<Material>& material) {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(material);
    } else {
        sharedMaterials.front() = material;
    }
}

// The slot must exist. One material in two slots yields two copies, because each slot still holds
// the original when it is reached.
Handle<Material> Renderer::InstanceOfSlot(std::size_t slot) {
    Handle<Material>& current = sharedMaterials[slot];
    if (!current) return {};
    const bool own = std::any_of(instances_.begin(), instances_.end(),
                                 [&](const Handle<Material>& m) { return m == current; });
    if (!own) {
        current = Material::Copy(current, current->GetName() + " (Instance)");
        instances_.push_back(current);
    }
    return current;
}

Handle<Material> Renderer::material() {
    return sharedMaterials.empty() ? Handle<Material>() : InstanceOfSlot(0);
}

std::vector<Handle<Material>> Renderer::materials() {
    std::vector<Handle<Material>> out;
    out.reserve(sharedMaterials.size());
    for (std::size_t slot = 0; slot < sharedMaterials.size(); ++slot) out.push_back(InstanceOfSlot(slot));
    return out;
}

Renderer::~Renderer() {
    for (auto& instance : instances_) {
        if (instance) Object::DestroyImmediate(instance);
    }
}

}  // namespace engine
