/*
 * Tints a mesh with a two-colour gradient by multiplying its vertex colours, so existing tints and
 * transparency remain part of the result.
 */
#include "exports/Gradients.h"

#include <algorithm>
#include <vector>

namespace exports {

namespace {

// Adding a half before the cut rounds to nearest: 255 at 0.5 gives 128. The clamp keeps factors
// above 1 or below 0 from wrapping the byte.
std::uint8_t Channel(std::uint8_t v, float factor) {
    return static_cast<std::uint8_t>(std::clamp(v * factor + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void ApplyGradient(engine::VertexStream& stream, engine::Color from, engine::Color to, bool vertical) {
    std::vector<engine::UIVertex> list;
    stream.GetTriangleList(list);
    if (list.empty()) return;
    auto at = [vertical](const engine::UIVertex& v) { return vertical ? v.position.y : v.position.x; };
    const auto [lo, hi] = std::minmax_element(list.begin(), list.end(),
                                              [&](const auto& a, const auto& b) { return at(a) < at(b); });
    const float min = at(*lo);
    const float extent = at(*hi) - min;
    for (engine::UIVertex& v : list) {
        // 0 at the lowest coordinate, 1 at the highest: between -50 and 150, a vertex at 50 gets
        // 0.5. A mesh with no extent takes `from` throughout, which avoids dividing by zero.
        const float t = extent > 0 ? (at(v) - min) / extent : 0.0f;
        v.color.r = Channel(v.color.r, from.r + (to.r - from.r) * t);
        v.color.g = Channel(v.color.g, from.g + (to.g - from.g) * t);
        v.color.b = Channel(v.color.b, from.b + (to.b - from.b) * t);
        v.color.a = Channel(v.color.a, from.a + (to.a - from.a) * t);
    }
    stream.Clear();
    stream.AddTriangleList(list);
}

}  // namespace exports
