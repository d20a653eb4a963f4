#pragma once
// The text outline effect: on every rebuild of its text's mesh it grows each glyph triangle
// outward by effectDistance, grows the texture coordinates with it, and writes into each vertex
// what the outline material draws from: the glyph's texture-coordinate bounds (tangent), the
// outline colour (normal, and alpha in uv1.y) and the amount of growth packed into uv1.x.
// While enabled it puts the outline material on the text.
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Math.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Material.h"
#include "engine/ui/UIVertex.h"
#include "engine/ui/VertexStream.h"

namespace scene {

class DrazelTextOutLine_ymbar : public engine::BaseMeshEffect {
  public:
    static constexpr const char* kScriptName = "DrazelTextOutLine_ymbar";
    static constexpr engine::EditorMenuItem kEditorMenu{"UI/Effects/DrazelTextOutLine", 16};

    // Outward offset of every vertex along x and along y, in the text's local units.
    float effectDistance = 1;
    engine::Handle<engine::Material> effectMat;
    // Turns on the per-frame watch of the world scale, which the scale compensation depends on.
    bool isWillChangeLossyScale = false;

    engine::Color effectColor() const { return m_effectColor; }
    // Always asks the text to rebuild, also for the colour it already has.
    void SetEffectColor(engine::Color value);

    void ModifyMesh(engine::VertexStream& stream) override { ApplyOutline(stream); }
    // The mesh pass, rewriting the stream's triangles in place; nothing while inactive or disabled.
    void ApplyOutline(engine::VertexStream& stream);

    template <class D>
    static void Describe(D& d) {
        using T = DrazelTextOutLine_ymbar;
        d.template base<engine::BaseMeshEffect>();
        d.template field<&T::m_effectColor>("m_effectColor");
        d.template field<&T::effectDistance>("effectDistance");
        d.template field<&T::effectMat>("effectMat");
        d.template field<&T::isWillChangeLossyScale>("isWillChangeLossyScale");
        d.template property<&T::effectColor, &T::SetEffectColor>("effectColor");
    }

  protected:
    void OnEffectEnable() override;
    void OnEffectDisable() override;
    void Update() override;

  private:
    // Min(_a, Min(_b, _c)) and the like, the two-operand forms taking the second operand on a tie;
    // here in the header so that the pass inlines them.
    static float Min(float _a, float _b, float _c) { return Smaller(_a, Smaller(_b, _c)); }
    static float Max(float _a, float _b, float _c) { return Larger(_a, Larger(_b, _c)); }
    static engine::Vector2 Min(engine::Vector2 _a, engine::Vector2 _b, engine::Vector2 _c) {
        return engine::Vector2::Min(_a, engine::Vector2::Min(_b, _c));
    }
    static engine::Vector2 Max(engine::Vector2 _a, engine::Vector2 _b, engine::Vector2 _c) {
        return engine::Vector2::Max(_a, engine::Vector2::Max(_b, _c));
    }
    static float Smaller(float a, float b) { return a < b ? a : b; }
    static float Larger(float a, float b) { return a > b ? a : b; }

    // The working list of every pass of every instance: passes run one after another on the main
    // thread, each refilling it from the start, so no pass allocates a list of its own.
    inline static std::vector<engine::UIVertex> output;

    engine::Color m_effectColor{0, 0, 0, 1};
    engine::Vector3 lastLossyScale{1, 1, 1};
};

}  // namespace scene
