#pragma once
// The renderer of a scene object: the materials it draws with, one per slot. Reading
// `material` or `materials` gives this renderer its own instances of the shared materials
// (made on first read, kept after), so changing them touches no other object.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ui/Material.h"

namespace engine {

class Renderer : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Renderer";

    // The slots as set on the scene; empty slots are null.
    std::vector<Handle<Material>> sharedMaterials;

    Handle<Material> sharedMaterial() const;
    // Puts the material into the first slot (adding the slot when there is none).
    void SetSharedMaterial(const Handle<Material>& material);

    // This renderer's instance of the first slot's material; null when that slot is empty or
    // missing. The instance replaces the shared material in the slot.
    Handle<Material> material();
    // This renderer's instances of every slot's material, in slot order.
    std::vector<Handle<Material>> materials();

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Renderer::sharedMaterials>("sharedMaterials");
        d.template property<&Renderer::sharedMaterial, &Renderer::SetSharedMaterial>("sharedMaterial");
        d.template property<&Renderer::material>("material");
        d.template property<&Renderer::materials>("materials");
    }

    // The instances die with the renderer, also one that never woke (and so gets no OnDestroy).
    ~Renderer() override;

  private:
    Handle<Material> InstanceOfSlot(std::size_t slot);

    std::vector<Handle<Material>> instances_;
};

}  // namespace engine
