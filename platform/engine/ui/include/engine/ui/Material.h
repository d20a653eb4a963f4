#pragma once
// A material: what a renderer or UI element draws with. The headless engine keeps the values
// that components set and read: the main texture's offset and scale, the render queue and
// named colours ("_Color", "_TintColor", ...).
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Material final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.Material";
    static constexpr int kDefaultRenderQueue = 2000;

    // A loose asset owned by the engine until destroyed (Object::DestroyImmediate frees it at once).
    static Handle<Material> Create(std::string name);
    // A new loose asset with every value of the original; throws
    // common::NullReferenceException for a null original.
    static Handle<Material> Copy(const Handle<Material>& original, std::string name);

    Vector2 mainTextureOffset{0, 0};
    Vector2 mainTextureScale{1, 1};
    int renderQueue = kDefaultRenderQueue;

    // Named colour properties; an unknown name reads as (0, 0, 0, 0).
    void SetColor(std::string_view property, Color value);
    Color GetColor(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    // The "_Color" property.
    Color color() const { return GetColor("_Color"); }
    void SetMainColor(Color value) { SetColor("_Color", value); }

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template field<&Material::mainTextureOffset>("mainTextureOffset");
        d.template field<&Material::mainTextureScale>("mainTextureScale");
        d.template field<&Material::renderQueue>("renderQueue");
        d.template method<&Material::SetColor>("SetColor");
        d.template method<&Material::GetColor>("GetColor");
        d.template method<&Material::HasProperty>("HasProperty");
        d.template property<&Material::color, &Material::SetMainColor>("color");
        d.template staticMethod<&Material::Copy>("Copy");
    }

    explicit Material(std::string name);

    // A material file (suffix ".material.json", in bundles and the resources folder), every key
    // optional: {"mainTextureOffset": [x, y], "mainTextureScale": [x, y], "renderQueue": 3000,
    // "colors": {"_TintColor": [r, g, b, a]}}. Throws common::FormatException naming the origin.
    static std::unique_ptr<Material> ReadFile(std::string_view text, const std::string& origin,
                                              std::string name);
    static constexpr const char* kFileSuffix = ".material.json";

  private:
    std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace engine
