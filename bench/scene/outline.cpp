// The text outline pass over a 1,000-glyph text, interleaved in one benchmark each
// (bench/support/Interleave.h) with:
// - a peer: the same arithmetic written by hand over a flat array, the text's triangle list in and
//   a list of the same length out, with no vertex stream around it;
// - a floor: a memcpy of the triangle list's bytes, the least a pass that writes them can cost.
// "ratio" is the pass's time over the baseline's, "ns_per_glyph" and "ns_per_glyph_baseline"
// their times per glyph, "allocs_per_pass" the allocations of one pass once warm.
#include <benchmark/benchmark.h>
#include "support/Baseline.h"
#include "support/CountedAllocations.h"
#include "support/Interleave.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"
#include "scene/DrazelTextOutLine_ymbar.h"

namespace {

using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr int kGlyphs = 1000;

template <class F>
double AllocationsPerCall(int calls, F&& call) {
    const long before = benchsupport::g_allocations;
    for (int i = 0; i < calls; ++i) call();
    return static_cast<double>(benchsupport::g_allocations - before) / calls;
}

// The outline of a triangle list written by hand for this scene (a text under a root canvas that
// scales with the screen, drawn as an overlay): every step of the pass in single precision, each
// triangle on its own, straight from one flat array into another.
struct HandOutline {
    float d;
    Vector3 world;  // the text's world scale
    float ratio;    // canvasRatio
    Vector3 normal;
    float alpha;

    static float Trunc(float x) {
        if (std::isnan(x)) return 0;
        if (x >= 2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::max());
        if (x <= -2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::min());
        return static_cast<float>(static_cast<std::int32_t>(x));
    }
    static float Lo(float a, float b) { return a < b ? a : b; }
    static float Hi(float a, float b) { return a > b ? a : b; }

    void Run(const UIVertex* in, UIVertex* out, std::size_t count) const {
        for (std::size_t i = 0; i + 3 <= count; i += 3) {
            const UIVertex* t = in + i;
            const float abx = t[1].position.x - t[0].position.x, aby = t[1].position.y - t[0].position.y;
            const float bcx = t[2].position.x - t[1].position.x, bcy = t[2].position.y - t[1].position.y;
            const float lab = std::sqrt(abx * abx + aby * aby);
            const float lbc = std::sqrt(bcx * bcx + bcy * bcy);
            const float dab = lab > 1e-5f ? abx / lab * 1 + aby / lab * 0 : 0;
            const float dbc = lbc > 1e-5f ? bcx / lbc * 1 + bcy / lbc * 0 : 0;
            const bool abAlongX = std::fabs(dab) > std::fabs(dbc);
            const float ex = abAlongX ? abx : bcx, eyy = abAlongX ? bcy : aby;
            const float lx = abAlongX ? lab : lbc, ly = abAlongX ? lbc : lab;
            const Vector2 tA = t[0].uv0, tB = t[1].uv0, tC = t[2].uv0;
            const Vector2 uvX = abAlongX ? tB - tA : tC - tB;
            const Vector2 uvY = abAlongX ? tC - tB : tB - tA;
            const float uMin = Lo(tA.x, Lo(tB.x, tC.x)), vMin = Lo(tA.y, Lo(tB.y, tC.y));
            const float uMax = Hi(tA.x, Hi(tB.x, tC.x)), vMax = Hi(tA.y, Hi(tB.y, tC.y));
            const float xMin = Lo(t[0].position.x, Lo(t[1].position.x, t[2].position.x));
            const float xMax = Hi(t[0].position.x, Hi(t[1].position.x, t[2].position.x));
            const float yMin = Lo(t[0].position.y, Lo(t[1].position.y, t[2].position.y));
            const float yMax = Hi(t[0].position.y, Hi(t[1].position.y, t[2].position.y));
            const float cx = (xMin + xMax) * 0.5f, cy = (yMin + yMax) * 0.5f;
            const Vector4 bounds{uMin / world.x / ratio, vMin / world.y / ratio, uMax / world.z / ratio,
                                 vMax};
            const Vector2 perX = uvX / lx, perY = uvY / ly;
            const float sx = ex > 0 ? 1.0f : -1.0f, sy = eyy > 0 ? 1.0f : -1.0f;
            for (int k = 0; k < 3; ++k) {
                const UIVertex& v = t[k];
                UIVertex& w = out[i + k];
                const float xOff = v.position.x > cx ? d : -d;
                const float yOff = v.position.y > cy ? d : -d;
                const Vector2 uv = v.uv0 + perX * xOff * sx + perY * yOff * sy;
                w.position = {v.position.x + xOff, v.position.y + yOff, 0};
                w.normal = normal;
                w.tangent = bounds;
                w.color = v.color;
                w.uv0 = uv;
                w.uv1 = {Trunc(std::fabs(uv.x - v.uv0.x) * 1000000.0f) + std::fabs(uv.y - v.uv0.y), alpha};
                w.uv2 = v.uv2;
                w.uv3 = v.uv3;
            }
        }
    }
};

enum class Against { HandWritten, Memcpy };

void BM_OutlinePass(benchmark::State& state, Against against) {
    auto clock = engine::ResetForTests();
    // A title on a root canvas that scales with the screen, as the games lay their UI out.
    auto root = engine::SceneObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    auto scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    auto title = engine::SceneObject::Create("Title");
    title->transform()->SetParent(root->transform());
    auto text = title->AddComponent<engine::Text>();
    text->SetSize({16000, 40});
    text->SetText(std::string(kGlyphs, 'W'));
    auto effect = title->AddComponent<scene::DrazelTextOutLine_ymbar>();
    const engine::Color colour{0.2f, 0.1f, 0, 1};
    effect->SetEffectColor(colour);
    effect->SetEnabled(false);
    engine::StepFrame(*clock, 0.02);
    // The mesh as the text builds it: the pass's stream, and its triangle list for the baselines.
    engine::VertexStream outlined = text->vertexStream();
    std::vector<UIVertex> list;
    text->vertexStream().GetTriangleList(list);
    std::vector<UIVertex> written(list.size());
    if (outlined.currentIndexCount() != kGlyphs * 6)
        state.SkipWithError("the text did not lay out every glyph");
    effect->SetEnabled(true);

    const float W = static_cast<float>(engine::Screen::width());
    const float H = static_cast<float>(engine::Screen::height());
    const Vector2 ref = scaler->referenceResolution;
    const float ratio = W / H >= ref.x / ref.y ? ref.y / H : ref.x / W;
    const Vector3 world = title->transform()->lossyScale();
    const HandOutline hand{
        effect->effectDistance, world, ratio,
        Vector3(colour.r / world.x / ratio, colour.g / world.y / ratio, colour.b / world.z / ratio),
        colour.a};

    auto pass = [&] {
        effect->ApplyOutline(outlined);
        benchmark::DoNotOptimize(outlined.vertices().data());
        benchmark::ClobberMemory();
    };
    auto byHand = [&] {
        hand.Run(list.data(), written.data(), list.size());
        benchmark::DoNotOptimize(written.data());
        benchmark::ClobberMemory();
    };
    auto copy = [&] {
        std::memcpy(written.data(), list.data(), list.size() * sizeof(UIVertex));
        benchmark::DoNotOptimize(written.data());
        benchmark::ClobberMemory();
    };
    // Warm: the stream and the lists reach the size they keep.
    pass();
    byHand();
    // The hand-written outline must be the pass's arithmetic: the same vertices, bit for bit.
    if (against == Against::HandWritten) {
        std::vector<UIVertex> passed;
        outlined.GetTriangleList(passed);
        if (passed.size() != written.size() ||
            std::memcmp(passed.data(), written.data(), passed.size() * sizeof(UIVertex)) != 0)
            state.SkipWithError("the hand-written outline does not give the pass's vertices");
    }

    if (against == Against::HandWritten) {
        benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                       "the same outline written by hand over a flat vertex array", 1.5);
        benchsupport::Interleave(state, 20, pass, byHand);
    } else {
        benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Floor,
                                       "memcpy of the triangle list's bytes", 4);
        benchsupport::Interleave(state, 20, pass, copy);
    }
    state.counters["ns_per_glyph"] = state.counters["ns_measured"] / kGlyphs;
    state.counters["ns_per_glyph_baseline"] = state.counters["ns_baseline"] / kGlyphs;
    state.counters["allocs_per_pass"] = AllocationsPerCall(100, pass);
    engine::ResetForTests();
}
BENCHMARK_CAPTURE(BM_OutlinePass, hand_written, Against::HandWritten)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OutlinePass, memcpy, Against::Memcpy)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
