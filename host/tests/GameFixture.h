#pragma once
// A world for game-session tests: temporary folders, a signed bundle of a game written the way
// the packer writes it, the engine's scene loader installed on the hall facade and the scene
// notifications wired to the session, as the hot-update layer does.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostClasses.h"
#include "TestSigner.h"
#include "common/testing/TestFolder.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "framework/AppFolders.h"
#include "framework/HostLog.h"
#include "framework/LogCapture.h"
#include "framework/NetMsgDispatcher.h"
#include "framework/ProgramSettings.h"
#include "host/BundleLoader.h"
#include "host/BundleSignature.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/HelperTimer.h"
#include "host/Lua.h"
#include "host/LuaActivity.h"
#include "host/Messenger.h"
#include "host/PathManager.h"
#include "host/ResetForTests.h"
#include "lua_fixture.h"

namespace Kaltrin::testing {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

inline Entries SampleEntries(
    const std::string& luaMain = "return { Start = function() started = true end }") {
    return {{"lua_main.lua", luaMain},
            {"Scenes/LuaGameScene.scene.json", R"({"objects":[{"name":"Table"}]})"}};
}

class GameFixture : public ::testing::Test {
  public:
    void SetUp() override {
        clock = ResetForTests();
        AddHostClasses();
        root = common::testing::TestFolder("hall_host");
        fs::remove_all(root);
        fs::create_directories(root / "res");
        fs::create_directories(root / "data");
        framework::AppFolders::SetPersistentResourceFolder((root / "res").string());
        framework::AppFolders::SetDataFolder((root / "data").string());
        framework::ProgramSettings::Set(BundleSignature::kPublicKeySetting,
                                        BundleSignature::ToHex(signer.publicKey()));
        HallLogicApi::HotFixLoadSceneAsync = [this](const std::string& name, engine::LoadSceneMode mode) {
            ++sceneLoads;
            return engine::SceneManager::LoadSceneAsync(name, mode);
        };
        engine::SceneManager::AddSceneSource(std::make_shared<engine::LoadedBundlesSceneSource>());
        engine::SceneManager::AddSceneLoaded([](engine::Scene s, engine::LoadSceneMode m) {
            if (s.name() != "Boot") GameSession::Instance()->OnLoadGameSceneComplete(s, m);
        });
    }

    void TearDown() override {
        // Comes before the reset, which destroys the script instance.
        ExpectBalancedStack();
        ResetForTests();
        fs::remove_all(root);
    }

    static std::vector<std::uint8_t> Zip(const Entries& entries) {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
        // Closing the archive gives up its reference to the source. This extra one keeps the
        // buffer alive for reading back, and zip_source_free below drops it.
        zip_source_keep(mem);
        zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
        for (const auto& [name, text] : entries) {
            // The last argument 0 leaves the text owned by the caller. libzip reads it only in
            // zip_close, so the entries must live until then.
            zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
            zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        }
        zip_close(z);
        zip_source_open(mem);
        // The position at the end is the archive's size; the second seek goes back to the start
        // for reading.
        zip_source_seek(mem, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(mem);
        zip_source_seek(mem, 0, SEEK_SET);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        zip_source_read(mem, bytes.data(), static_cast<zip_uint64_t>(size));
        zip_source_close(mem);
        zip_source_free(mem);
        zip_error_fini(&err);
        return bytes;
    }

    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Writes the game's signed bundle where the session looks for it; returns its path.
    fs::path WriteBundle(const std::string& game, const Entries& entries = SampleEntries()) {
        const fs::path path = PathManager::GetAssetBundlePathForGame(game);
        const auto bytes = Zip(entries);
        Write(path, bytes);
        Write(path.string() + ".sig", signer.Sign(bytes));
        return path;
    }

    // Runs frames of 1/60 s for `seconds` of virtual time.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses
        // none: 0.1 s gives 6 frames and 19.9 s gives 1194.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine::StepFrame(*clock, 1.0 / 60);
    }

    // The progress values a handler receives.
    LoadGameProgressHandler Recorder() {
        // The handler holds a pointer to the fixture, so it must not be called after the fixture
        // is gone.
        return [this](float p) { progress.push_back(p); };
    }

    std::shared_ptr<engine::VirtualClock> clock;
    fs::path root;
    TestSigner signer;
    std::vector<float> progress;
    int sceneLoads = 0;
};

}  // namespace Kaltrin::testing
