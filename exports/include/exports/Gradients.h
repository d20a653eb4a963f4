#pragma once
// Gradient mesh effects: each vertex's colour is multiplied by the gradient's colour at its place
// within the element's extent (bottom to top, or left to right).
#include "engine/Math.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/VertexStream.h"

namespace exports {

// `from` at the bottom (or left) edge, `to` at the top (or right) edge.
void ApplyGradient(engine::VertexStream& stream, engine::Color from, engine::Color to, bool vertical);

class TextVerticalGradientTwoColor : public engine::BaseMeshEffect {
  public:
    static constexpr const char* kScriptName = "TextVerticalGradientTwoColor";

    engine::Color colorTop = engine::Color::white();
    engine::Color colorBottom = engine::Color::black();

    void ModifyMesh(engine::VertexStream& stream) override {
        ApplyGradient(stream, colorBottom, colorTop, true);
    }

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::BaseMeshEffect>();
        d.template field<&TextVerticalGradientTwoColor::colorTop>("colorTop");
        d.template field<&TextVerticalGradientTwoColor::colorBottom>("colorBottom");
    }
};

}  // namespace exports

namespace UI {

class UIEffectGradient : public engine::BaseMeshEffect {
  public:
    static constexpr const char* kScriptName = "UI.UIEffectGradient";
    enum class Direction { Vertical = 0, Horizontal = 1 };

    engine::Color color1 = engine::Color::white();  // bottom or left
    engine::Color color2 = engine::Color::white();  // top or right
    Direction direction = Direction::Vertical;

    void ModifyMesh(engine::VertexStream& stream) override {
        exports::ApplyGradient(stream, color1, color2, direction == Direction::Vertical);
    }

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::BaseMeshEffect>();
        d.template field<&UIEffectGradient::color1>("color1");
        d.template field<&UIEffectGradient::color2>("color2");
        d.template field<&UIEffectGradient::direction>("direction");
    }
};

}  // namespace UI
