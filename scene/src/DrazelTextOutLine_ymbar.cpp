#include "scene/DrazelTextOutLine_ymbar.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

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

// An edge's length and direction; an edge of length 1e-5 or less has no direction, as the
// platform normalises vectors. The length is kept, as the pass needs it too.
struct Edge {
    float length;
    Vector2 direction;
};
Edge EdgeOf(Vector2 v) {
    const float length = v.magnitude();
    return {length, length > 1e-5f ? v / length : Vector2()};
}

std::uint32_t Bits(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

float FlipSign(float x, std::uint32_t signBit) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) ^ signBit);
}

// Whether each value of a is the same as b's or its negation, bit for bit.
template <std::size_t N>
bool DifferInSignsOnly(const std::array<std::uint32_t, N>& a, const std::array<std::uint32_t, N>& b) {
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < N; ++i) differ |= a[i] ^ b[i];
    return (differ & 0x7FFFFFFFu) == 0;
}

}  // namespace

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
    const Compensation compensation = CompensationOf(*transform());
    const Vector3 normal = compensation.Apply(Vector3(m_effectColor.r, m_effectColor.g, m_effectColor.b));
    const float alpha = m_effectColor.a;
    const float d = effectDistance;

    // Rewrites the triangle a, b, c into to[0..2]. The texture-coordinate growth of a vertex is
    // uv0 + (uvPerX × xOff) × sx + (uvPerY × yOff) × sy, with xOff and yOff ±d: each product is
    // worked out once per triangle for both signs, in the same order, so every vertex gets the
    // bits that its own products would have given.
    //
    // The square roots and divisions are shared between neighbours where IEEE arithmetic gives
    // the same bits: a glyph's second triangle (C, D, A) has the first's (A, B, C) texture bounds,
    // so their compensation is the same; and its edges and texture-coordinate steps are the
    // first's negated, which keeps the lengths and the choice of edges and negates the quotients
    // (a quotient's sign is its operands' and its magnitude rounds alike either way). The reuse
    // is decided by comparing bits, so a triangle that merely looks alike works its own out.
    struct Previous {
        bool edgesKnown = false;
        std::array<std::uint32_t, 8> edges{};  // pB - pA, pC - pB, tB - tA, tC - tB
        bool abAlongX = false;
        Vector2 uvPerX, uvPerY;
        bool boundsKnown = false;
        std::array<std::uint32_t, 3> boundsIn{};  // uvMin.x, uvMin.y, uvMax.x
        Vector3 bounds;
    } previous;
    auto rewrite = [&](const engine::UIVertex& a, const engine::UIVertex& b, const engine::UIVertex& c,
                       engine::UIVertex* to) {
        const Vector2 right{1, 0};
        const Vector2 up{0, 1};
        const engine::UIVertex* const corners[3] = {&a, &b, &c};
        const Vector2 pA{a.position.x, a.position.y};
        const Vector2 pB{b.position.x, b.position.y};
        const Vector2 pC{c.position.x, c.position.y};
        const Vector2 tA = a.uv0;
        const Vector2 tB = b.uv0;
        const Vector2 tC = c.uv0;

        const Vector2 ab = pB - pA;
        const Vector2 bc = pC - pB;
        const Vector2 uvAB = tB - tA;
        const Vector2 uvBC = tC - tB;
        const std::array<std::uint32_t, 8> edges{Bits(ab.x),   Bits(ab.y),   Bits(bc.x),   Bits(bc.y),
                                                 Bits(uvAB.x), Bits(uvAB.y), Bits(uvBC.x), Bits(uvBC.y)};
        bool abAlongX;
        Vector2 uvPerX, uvPerY;
        if (previous.edgesKnown && DifferInSignsOnly(edges, previous.edges)) {
            // Each quotient takes its numerator's change of sign: n / l and -n / l differ in the
            // sign only.
            abAlongX = previous.abAlongX;
            const std::uint32_t flipX0 = edges[abAlongX ? 4 : 6] ^ previous.edges[abAlongX ? 4 : 6];
            const std::uint32_t flipX1 = edges[abAlongX ? 5 : 7] ^ previous.edges[abAlongX ? 5 : 7];
            const std::uint32_t flipY0 = edges[abAlongX ? 6 : 4] ^ previous.edges[abAlongX ? 6 : 4];
            const std::uint32_t flipY1 = edges[abAlongX ? 7 : 5] ^ previous.edges[abAlongX ? 7 : 5];
            uvPerX = {FlipSign(previous.uvPerX.x, flipX0), FlipSign(previous.uvPerX.y, flipX1)};
            uvPerY = {FlipSign(previous.uvPerY.x, flipY0), FlipSign(previous.uvPerY.y, flipY1)};
        } else {
            // The edge nearer the horizontal carries the x growth; a tie gives it to C - B.
            const Edge abEdge = EdgeOf(ab);
            const Edge bcEdge = EdgeOf(bc);
            abAlongX = std::fabs(Vector2::Dot(abEdge.direction, right)) >
                       std::fabs(Vector2::Dot(bcEdge.direction, right));
            uvPerX = abAlongX ? uvAB / abEdge.length : uvBC / bcEdge.length;
            uvPerY = abAlongX ? uvBC / bcEdge.length : uvAB / abEdge.length;
            previous.edgesKnown = true;
            previous.edges = edges;
            previous.abAlongX = abAlongX;
            previous.uvPerX = uvPerX;
            previous.uvPerY = uvPerY;
        }
        const Vector2 edgeX = abAlongX ? ab : bc;
        const Vector2 edgeY = abAlongX ? bc : ab;

        const Vector2 uvMin = Min(tA, tB, tC);
        const Vector2 uvMax = Max(tA, tB, tC);
        const Vector2 posMin{Min(pA.x, pB.x, pC.x), Min(pA.y, pB.y, pC.y)};
        const Vector2 posMax{Max(pA.x, pB.x, pC.x), Max(pA.y, pB.y, pC.y)};
        const Vector2 centre = (posMin + posMax) * 0.5f;
        const std::array<std::uint32_t, 3> boundsIn{Bits(uvMin.x), Bits(uvMin.y), Bits(uvMax.x)};
        if (!previous.boundsKnown || boundsIn != previous.boundsIn) {
            previous.boundsKnown = true;
            previous.boundsIn = boundsIn;
            previous.bounds = compensation.Apply(Vector3(uvMin.x, uvMin.y, uvMax.x));
        }
        const Vector3 bounds = previous.bounds;
        const Vector4 glyphUvBounds{bounds.x, bounds.y, bounds.z, uvMax.y};

        const float sx = Vector2::Dot(edgeX, right) > 0 ? 1.0f : -1.0f;
        const float sy = Vector2::Dot(edgeY, up) > 0 ? 1.0f : -1.0f;
        const Vector2 growRight = uvPerX * d * sx;
        const Vector2 growLeft = uvPerX * -d * sx;
        const Vector2 growUp = uvPerY * d * sy;
        const Vector2 growDown = uvPerY * -d * sy;

        // Every corner is read before the first is written: the list and the stream are apart, but
        // the compiler cannot know that.
        struct Kept {
            Vector2 p, t, uv2, uv3;
            engine::Color32 color;
        } kept[3];
        for (int n = 0; n < 3; ++n) {
            const engine::UIVertex& v = *corners[n];
            kept[n] = {{v.position.x, v.position.y}, v.uv0, v.uv2, v.uv3, v.color};
        }
        for (int n = 0; n < 3; ++n) {
            const Kept& v = kept[n];
            engine::UIVertex& w = to[n];
            // A vertex on a centre line moves to the negative side.
            const bool toRight = v.p.x > centre.x;
            const bool toTop = v.p.y > centre.y;
            w.position = Vector3(v.p.x + (toRight ? d : -d), v.p.y + (toTop ? d : -d), 0);
            const Vector2 uv = v.t + (toRight ? growRight : growLeft) + (toTop ? growUp : growDown);
            const float du = uv.x - v.t.x;
            const float dv = uv.y - v.t.y;
            w.normal = normal;
            w.tangent = glyphUvBounds;
            w.color = v.color;
            w.uv0 = uv;
            w.uv1 = Vector2(TruncateToInt32(std::fabs(du) * 1000000.0f) + std::fabs(dv), alpha);
            w.uv2 = v.uv2;
            w.uv3 = v.uv3;
        }
    };

    // The stream is read as a triangle list straight into its rewritten form: each triangle's
    // corners are taken by their indices and written to output once, rewritten.
    const std::vector<std::uint32_t>& indices = stream.indices();
    const engine::UIVertex* from = stream.vertices().data();
    const std::size_t count = indices.size();
    output.resize(count);
    engine::UIVertex* to = output.data();
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3)
        rewrite(from[indices[i]], from[indices[i + 1]], from[indices[i + 2]], to + i);
    // Trailing vertices beyond the last whole triangle go through as they are.
    for (; i < count; ++i) to[i] = from[indices[i]];

    stream.Clear();
    stream.AddTriangleList(output);
}

}  // namespace scene
