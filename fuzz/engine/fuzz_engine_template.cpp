// Template descriptions from anywhere: a bad one throws FormatException and leaves nothing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"

namespace {
// Each input is written to disk as a template, loaded through Resources, instantiated, and the
// instance instantiated again. Probe gives descriptions a component with scalar, text, struct,
// list and handle fields to fill. Both objects must be gone before the root count check.
struct Probe : engine::Behaviour {
    static constexpr const char* kScriptName = "Fuzz.Probe";
    int count = 0;
    float speed = 0;
    std::string label;
    engine::Vector3 offset;
    engine::Color32 tint;
    std::vector<engine::Handle<engine::Sprite>> sprites;
    engine::Handle<engine::SceneObject> root;
    engine::Handle<engine::Transform> target;
    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&Probe::count>("count");
        d.template field<&Probe::speed>("speed");
        d.template field<&Probe::label>("label");
        d.template field<&Probe::offset>("offset");
        d.template field<&Probe::tint>("tint");
        d.template field<&Probe::sprites>("sprites");
        d.template field<&Probe::root>("root");
        d.template field<&Probe::target>("target");
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        engine::ResetForTests();
        engine::ComponentRegistry::Register<Probe>();
        // The process id keeps fuzzers running in parallel out of each other's folder.
        auto dir =
            std::filesystem::temp_directory_path() / ("fuzz_engine_template_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // One folder per run, removed when the run ends.
        static const std::filesystem::path removeAtExit = dir;
        // The handler captures nothing, as atexit takes a plain function pointer, so it reads the
        // static path. That path is built before the handler is registered and therefore outlives
        // it.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        std::ofstream(dir / "s.sprite.json") << R"({"width": 1, "height": 1})";
        engine::Debug::SetSink([](auto, auto, auto) {});
        return dir.string();
    }();
    // Set on every input, so nothing depends on the folder outlasting ResetForTests.
    engine::Resources::SetFolder(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Load reads it.
    std::ofstream(folder + "/t.template.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        auto copy = engine::Object::Instantiate(engine::Resources::Load("t"));
        // Copies a live instance rather than the loaded template. If this throws, the destroy
        // calls are skipped and the first copy is left for the root count check.
        auto second = engine::Object::Instantiate(copy);
        engine::Object::DestroyImmediate(copy);
        engine::Object::DestroyImmediate(second);
    } catch (const common::Exception&) {
    }
    if (engine::SceneManager::GetActiveScene().rootCount() != 0) std::abort();  // something stayed
    // Registrations survive the reset.
    engine::ResetForTests();
    return 0;
}
