#include "scene/DrazelTextOutLine_ymbar.h"

#include <engine/SceneObject.h>
#include <engine/Screen.h>
#include <engine/Transform.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasScaler.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace scene {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// Brings the values that the outline material reads (the glyph bounds, the colour) back out of
// the scaling between the text's units and the screen, as the root canvas and its scaler set it.
struct Compensation {
    enum class Kind { None, DivideByWorld, DivideByWorldAndRatio, DivideByWorldTimesCanvas };
    Kind kind = Kind::None;
    Vector3 world{1, 1, 1};   // the text's world scale
    Vector3 canvas{1, 1, 1};  // the root canvas's local scale
    float ratio = 1;

    float Apply(float c, float w, float s) const {
        switch (kind) {
            case Kind::DivideByWorld:
                return c / w;
            case Kind::DivideByWorldAndRatio:
                return c / w / ratio;
            case Kind::DivideByWorldTimesCanvas:
                return c / w * s;
            case Kind::None:
                break;
        }
        return c;
    }
    // Component j pairs with the scales' component j, whatever the value holds.
    Vector3 Apply(Vector3 c) const {
        return {Apply(c.x, world.x, canvas.x), Apply(c.y, world.y, canvas.y), Apply(c.z, world.z, canvas.z)};
    }
};

Compensation CompensationOf(const engine::Transform& own) {
    engine::Handle<engine::Canvas> found;
    for (auto at = own.parent(); at && !found; at = at->parent()) found = at->GetComponent<engine::Canvas>();
    if (!found) return {};
    const engine::Handle<engine::Canvas> root = found->rootCanvas();
    const engine::Handle<engine::CanvasScaler> scaler = root->GetComponent<engine::CanvasScaler>();
    if (!scaler) return {};

    Compensation c;
    const auto W = static_cast<float>(engine::Screen::width());
    const auto H = static_cast<float>(engine::Screen::height());
    const Vector2 reference = scaler->referenceResolution;
    // The screen-match setting plays no part; equal aspects take the height's ratio.
    c.ratio = W / H >= reference.x / reference.y ? reference.y / H : reference.x / W;
    c.world = own.lossyScale();
    c.canvas = root->transform()->localScale();
    switch (scaler->uiScaleMode) {
        case engine::ScaleMode::ScaleWithScreenSize:
            c.kind = root->renderMode == engine::RenderMode::ScreenSpaceOverlay
                         ? Compensation::Kind::DivideByWorldAndRatio
                         : Compensation::Kind::DivideByWorldTimesCanvas;
            break;
        case engine::ScaleMode::ConstantPixelSize:
            c.kind = Compensation::Kind::DivideByWorld;
            break;
        default:  // constant physical size, and modes no scaler knows: unchanged
            c.kind = Compensation::Kind::None;
            break;
    }
    return c;
}

// Toward zero into a signed 32-bit integer, then back, as the phones' processors convert: NaN
// gives 0 and what lies beyond the range saturates (a triangle with coincident corners grows its
// texture coordinates by NaN or infinity).
float TruncateToInt32(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::max());
    if (x <= -2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::min());
    return static_cast<float>(static_cast<std::int32_t>(x));
}

// An edge with its length and its direction; an edge of length 1e-5 or less has no direction,
// as the platform normalises vectors. The length is kept, as the pass needs it too.
struct Edge {
    Vector2 vector;
    float length;
    Vector2 direction;
};
Edge EdgeOf(Vector2 from, Vector2 to) {
    const Vector2 v = to - from;
    const float length = v.magnitude();
    return {v, length, length > 1e-5f ? v / length : Vector2()};
}

float Smaller(float a, float b) {
    return a < b ? a : b;
}
float Larger(float a, float b) {
    return a > b ? a : b;
}

}  // namespace

float DrazelTextOutLine_ymbar::Min(float _a, float _b, float _c) {
    return Smaller(_a, Smaller(_b, _c));
}
float DrazelTextOutLine_ymbar::Max(float _a, float _b, float _c) {
    return Larger(_a, Larger(_b, _c));
}
Vector2 DrazelTextOutLine_ymbar::Min(Vector2 _a, Vector2 _b, Vector2 _c) {
    return Vector2::Min(_a, Vector2::Min(_b, _c));
}
Vector2 DrazelTextOutLine_ymbar::Max(Vector2 _a, Vector2 _b, Vector2 _c) {
    return Vector2::Max(_a, Vector2::Max(_b, _c));
}

void DrazelTextOutLine_ymbar::SetEffectColor(engine::Color value) {
    m_effectColor = value;
    if (auto text = graphic()) text->SetVerticesDirty();
}

void DrazelTextOutLine_ymbar::OnEffectEnable() {
    auto text = graphic();
    if (text && effectMat && text->material() != effectMat) text->SetMaterial(effectMat);
}

void DrazelTextOutLine_ymbar::OnEffectDisable() {
    if (auto text = graphic()) text->SetMaterial({});
}

void DrazelTextOutLine_ymbar::Update() {
    if (!isWillChangeLossyScale) return;
    const Vector3 now = transform()->lossyScale();
    if (Vector3::Approximately(lastLossyScale, now)) return;
    if (auto text = graphic()) text->SetVerticesDirty();
    lastLossyScale = now;
}

void DrazelTextOutLine_ymbar::ApplyOutline(engine::VertexStream& stream) {
    if (!isActiveAndEnabled()) return;
    stream.GetTriangleList(output);

    const Compensation compensation = CompensationOf(*transform());
    const Vector3 normal = compensation.Apply(Vector3(m_effectColor.r, m_effectColor.g, m_effectColor.b));
    const float alpha = m_effectColor.a;
    const float d = effectDistance;
    const Vector2 right{1, 0};
    const Vector2 up{0, 1};

    const std::size_t count = output.size();
    for (std::size_t i = 0; i + 3 <= count; i += 3) {
        engine::UIVertex* triangle = &output[i];
        const Vector2 pA{triangle[0].position.x, triangle[0].position.y};
        const Vector2 pB{triangle[1].position.x, triangle[1].position.y};
        const Vector2 pC{triangle[2].position.x, triangle[2].position.y};
        const Vector2 tA = triangle[0].uv0;
        const Vector2 tB = triangle[1].uv0;
        const Vector2 tC = triangle[2].uv0;

        // The edge nearer the horizontal carries the x growth; a tie gives it to C - B.
        const Edge ab = EdgeOf(pA, pB);
        const Edge bc = EdgeOf(pB, pC);
        const bool abAlongX =
            std::fabs(Vector2::Dot(ab.direction, right)) > std::fabs(Vector2::Dot(bc.direction, right));
        const Edge& edgeX = abAlongX ? ab : bc;
        const Edge& edgeY = abAlongX ? bc : ab;
        const Vector2 uvX = abAlongX ? tB - tA : tC - tB;
        const Vector2 uvY = abAlongX ? tC - tB : tB - tA;

        const Vector2 uvMin = Min(tA, tB, tC);
        const Vector2 uvMax = Max(tA, tB, tC);
        const Vector2 posMin{Min(pA.x, pB.x, pC.x), Min(pA.y, pB.y, pC.y)};
        const Vector2 posMax{Max(pA.x, pB.x, pC.x), Max(pA.y, pB.y, pC.y)};
        const Vector2 centre = (posMin + posMax) * 0.5f;
        const Vector3 bounds = compensation.Apply(Vector3(uvMin.x, uvMin.y, uvMax.x));
        const Vector4 glyphUvBounds{bounds.x, bounds.y, bounds.z, uvMax.y};

        const Vector2 uvPerX = uvX / edgeX.length;
        const Vector2 uvPerY = uvY / edgeY.length;
        const float sx = Vector2::Dot(edgeX.vector, right) > 0 ? 1.0f : -1.0f;
        const float sy = Vector2::Dot(edgeY.vector, up) > 0 ? 1.0f : -1.0f;

        for (int k = 0; k < 3; ++k) {
            engine::UIVertex& v = triangle[k];
            // A vertex on a centre line moves to the negative side.
            const float xOff = v.position.x > centre.x ? d : -d;
            const float yOff = v.position.y > centre.y ? d : -d;
            v.position = Vector3(v.position.x + xOff, v.position.y + yOff, 0);
            const Vector2 uv = v.uv0 + uvPerX * xOff * sx + uvPerY * yOff * sy;
            const float du = uv.x - v.uv0.x;
            const float dv = uv.y - v.uv0.y;
            v.uv0 = uv;
            v.tangent = glyphUvBounds;
            v.normal = normal;
            v.uv1 = Vector2(TruncateToInt32(std::fabs(du) * 1000000.0f) + std::fabs(dv), alpha);
        }
    }

    stream.Clear();
    stream.AddTriangleList(output);
}

}  // namespace scene
