// Scene descriptions from anywhere, as a bundle holds them: loading one fails cleanly (nothing of
// it stays, the loaded scenes stay as they were) or succeeds and unloads again.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"

namespace {

struct Probe : engine::Behaviour {
    static constexpr const char* kScriptName = "Fuzz.Probe";
    int count = 0;
    std::string label;
    engine::Vector3 offset;
    std::vector<engine::Handle<engine::SceneObject>> peers;
    engine::Handle<engine::Transform> target;
    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&Probe::count>("count");
        d.template field<&Probe::label>("label");
        d.template field<&Probe::offset>("offset");
        d.template field<&Probe::peers>("peers");
        d.template field<&Probe::target>("target");
    }
};

// A bundle of one stored scene entry, "Scenes/Fuzz.scene.json".
std::vector<std::uint8_t> BundleOf(const std::uint8_t* data, std::size_t size) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(out);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    zip_source_t* entry = zip_source_buffer(z, data, size, 0);
    zip_int64_t index = zip_file_add(z, "Scenes/Fuzz.scene.json", entry, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (zip_close(z) != 0) std::abort();
    std::vector<std::uint8_t> bytes;
    zip_stat_t st;
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) std::abort();
    bytes.resize(st.size);
    if (zip_source_read(out, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) std::abort();
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Long enough for any of the description's depth limits, short enough for fast runs.
    if (size > (1u << 20)) return 0;
    static auto clock = [] {
        auto c = engine::ResetForTests();
        engine::ComponentRegistry::Register<Probe>();
        engine::Debug::SetSink([](auto, auto, auto) {});
        return c;
    }();
    engine::SceneManager::AddSceneSource(std::make_shared<engine::LoadedBundlesSceneSource>());
    auto req = engine::AssetBundle::LoadFromMemoryAsync(BundleOf(data, size), "fuzz.zip");
    for (int i = 0; i < 4 && !req->isDone(); ++i) engine::StepFrame(*clock, 0.02);
    if (!req->assetBundle()) std::abort();  // the archive itself is always good
    const int scenesBefore = engine::SceneManager::sceneCount();
    auto load = engine::SceneManager::LoadSceneAsync("Scenes/Fuzz", engine::LoadSceneMode::Additive);
    for (int i = 0; i < 8 && load && !load->isDone(); ++i) engine::StepFrame(*clock, 0.02);
    if (!load || !load->isDone()) std::abort();
    if (load->failed()) {
        if (engine::SceneManager::sceneCount() != scenesBefore) std::abort();
        if (engine::SceneManager::GetActiveScene().rootCount() != 0) std::abort();  // something stayed
    } else {
        engine::Scene scene = engine::SceneManager::GetSceneByName("Scenes/Fuzz");
        engine::SceneManager::UnloadSceneAsync(scene);
        engine::StepFrame(*clock, 0.02);
    }
    // Registrations survive the reset.
    clock = engine::ResetForTests();
    return 0;
}
