// Bundle bytes from anywhere: opening and loading every asset must fail cleanly or succeed.
#include <cstdint>
#include <vector>

#include "engine/Engine.h"

// The clock and the silent log sink are static, set up on the first input and shared by later
// ones, so the bundle is unloaded before returning. Both frame loops are bounded, 4 and 64 steps,
// so an unfinished request cannot hang the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto clock = engine::ResetForTests();
    static engine::Debug::Sink quiet = engine::Debug::SetSink([](auto, auto, auto) {});
    auto req =
        engine::AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t>(data, data + size), "fuzz.zip");
    for (int i = 0; i < 4 && !req->isDone(); ++i) engine::StepFrame(*clock, 0.02);
    if (auto bundle = req->assetBundle()) {
        auto all = bundle->LoadAllAssetsAsync();
        for (int i = 0; i < 64 && !all->isDone(); ++i) engine::StepFrame(*clock, 0.02);
        for (const auto& path : bundle->GetAllScenePaths()) (void)bundle->FindScene(path);
        bundle->Unload(true);
    }
    return 0;
}
