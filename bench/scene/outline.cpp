// The text outline pass over a 1,000-glyph text against reading the same stream into a list and
// writing it back unchanged, interleaved in one benchmark (bench/support/Interleave.h): "ratio" is
// the pass's time over the copy's, "ns_per_glyph" and "ns_per_glyph_baseline" their times per
// glyph, "allocs_per_pass" the allocations of one pass once warm.
#include <benchmark/benchmark.h>
#include <engine/Engine.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasScaler.h>
#include <engine/ui/Text.h>
#include <support/CountedAllocations.h>
#include <support/Interleave.h>

#include <string>
#include <vector>

#include "scene/DrazelTextOutLine_ymbar.h"

namespace {

constexpr int kGlyphs = 1000;

template <class F>
double AllocationsPerCall(int calls, F&& call) {
    const long before = benchsupport::g_allocations;
    for (int i = 0; i < calls; ++i) call();
    return static_cast<double>(benchsupport::g_allocations - before) / calls;
}

void BM_OutlinePass(benchmark::State& state) {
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
    effect->SetEffectColor({0.2f, 0.1f, 0, 1});
    effect->SetEnabled(false);
    engine::StepFrame(*clock, 0.02);
    // The mesh as the text builds it, one copy for each side.
    engine::VertexStream outlined = text->vertexStream();
    engine::VertexStream copied = text->vertexStream();
    if (outlined.currentIndexCount() != kGlyphs * 6)
        state.SkipWithError("the text did not lay out every glyph");
    effect->SetEnabled(true);

    std::vector<engine::UIVertex> list;
    auto pass = [&] {
        effect->ApplyOutline(outlined);
        benchmark::DoNotOptimize(outlined.vertices().data());
    };
    auto readAndWriteBack = [&] {
        copied.GetTriangleList(list);
        copied.Clear();
        copied.AddTriangleList(list);
        benchmark::DoNotOptimize(copied.vertices().data());
    };
    // Warm: both streams and the lists reach the size they keep.
    pass();
    readAndWriteBack();

    benchsupport::Interleave(state, 20, pass, readAndWriteBack);
    state.counters["ns_per_glyph"] = state.counters["ns_measured"] / kGlyphs;
    state.counters["ns_per_glyph_baseline"] = state.counters["ns_baseline"] / kGlyphs;
    state.counters["allocs_per_pass"] = AllocationsPerCall(100, pass);
    state.counters["allocs_per_baseline"] = AllocationsPerCall(100, readAndWriteBack);
    engine::ResetForTests();
}
BENCHMARK(BM_OutlinePass)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
