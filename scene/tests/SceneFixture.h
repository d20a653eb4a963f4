#pragma once
// A clean world for scene component tests: every layer below reset, the engine on a virtual
// clock, the settings store in a temporary folder, and the UI and scene components
// registered for descriptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/testing/TestFolder.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/ui/UIComponents.h"
#include "framework/GuardedPrefs.h"
#include "host/HallLogicApi.h"
#include "host/Messenger.h"
#include "scene/ResetForTests.h"
#include "scene/SceneComponents.h"

namespace scene::testing {

namespace fs = std::filesystem;

class SceneFixture : public ::testing::Test {
  public:
    void SetUp() override {
        clock = scene::ResetForTests();
        folder = common::testing::TestFolder("hall_scene");
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_directories(folder / "res");
        engine::Resources::SetFolder((folder / "res").string());
        framework::GuardedPrefs::Open(folder / "GuardedPrefs.db", "scene-tests");
        engine::RegisterUIComponents();
        RegisterSceneComponents();
    }

    void TearDown() override {
        scene::ResetForTests();
        fs::remove_all(folder);
    }

    // One frame of `seconds` of game time.
    void Frame(double seconds = 0.1) { engine::StepFrame(*clock, seconds); }

    // Writes a file of the resources folder ("<path><suffix>").
    void WriteResource(const std::string& path, const std::string& text,
                       const std::string& suffix = ".template.json") {
        const fs::path file = folder / "res" / (path + suffix);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Makes an object of the active scene from one object description (a template file).
    engine::Handle<engine::SceneObject> Build(const std::string& objectJson,
                                              const std::string& name = "Built") {
        WriteResource("Tests/" + name, objectJson);
        return engine::Object::Instantiate(engine::Resources::Load("Tests/" + name));
    }

    std::shared_ptr<engine::VirtualClock> clock;
    fs::path folder;
};

}  // namespace scene::testing
