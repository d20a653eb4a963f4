/*
 * Boots the real client program inside the test process on a copy of the sample resources and
 * judges it by its log lines and shared host state. The ClientTest fixture prepares the folder and
 * options, Boot constructs and starts the program, and Frames advances it step by step. Options
 * have to be set before Boot, and a LogCapture has to exist before the lines it should see.
 * Kaltrin's state is shared by the whole process, so the fixture resets it on both sides of each
 * test. The option parsing and tracking log tests need no booted program.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "app/ClientProgram.h"
#include "app/HotUpdateLayer.h"
#include "app/TrackingLog.h"
#include "common/Errors.h"
#include "common/testing/CaseName.h"
#include "common/testing/TestFolder.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "exports/Api.h"
#include "framework/AppFolders.h"
#include "framework/GuardedPrefs.h"
#include "framework/LogCapture.h"
#include "framework/ProgramSettings.h"
#include "host/BundleLoader.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/HelperTimer.h"
#include "host/Lua.h"
#include "host/Messenger.h"
#include "host/ResetForTests.h"
#include "script/Error.h"
#include "script/Value.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using framework::LogLevel;

// Stops before the script time, so the match does not depend on how long the scripts took. The two
// 1.00 values hold only while no other volume is in the settings store.
constexpr const char* kStartLine = "DevUder started: music 1.00, effects 1.00, scripts in ";
constexpr const char* kHubLine = "hub: hello from the hub";

// An empty scene to leave the game for.
class LobbySource final : public engine::ISceneSource {
  public:
    // Answers for "Lobby" alone. The source stays registered when a test later loads "Boot", so it
    // must not claim any other name.
    std::optional<engine::SceneFile> Find(const std::string& name) override {
        if (name != "Lobby") return std::nullopt;
        // The one object carries no component, so nothing in this scene starts a game again.
        return engine::SceneFile{"lobby", R"({"objects":[{"name":"Lobby"}]})"};
    }
};

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Kaltrin::ResetForTests();
        root = common::testing::TestFolder("hall_app");
        // Clears what an interrupted run may have left. The copy below has no overwrite option and
        // would throw on a file that already exists.
        fs::remove_all(root);
        // The persistent folder is written to (settings store): each test gets its own copy.
        fs::create_directories(root);
        fs::copy(fs::path(HALL_RUN_DIR) / "resources", root / "resources", fs::copy_options::recursive);
        options.fast = true;
        // Read in place, not copied, so tests must not write here. One that needs other settings
        // writes a file under root and names it in options.settingsFile.
        options.dataDir = (fs::path(HALL_RUN_DIR) / "data").string();
        options.resourceDir = (root / "resources").string();
    }
    // The program goes first, so that its destructor still finds the hot update layer, the Kaltrin
    // state and the files on disk. Resetting an empty pointer does nothing, so this also works for
    // a test that never booted.
    void TearDown() override {
        program.reset();
        HotUpdateLayer::Uninstall();
        Kaltrin::ResetForTests();
        fs::remove_all(root);
    }

    void Boot() {
        program = std::make_unique<ClientProgram>(options);
        program->Start();
    }
    void Frames(double seconds) {
        // Adding 0.5 before the cut rounds to the nearest whole frame. At 60 frames a second, 2.0
        // s gives 120.5 and so 120 steps, and a product that came out as 119.9999 would still give
        // 120. Seconds here are counted in steps, not read from a clock.
        for (int i = 0; i < static_cast<int>(seconds * ClientProgram::kFramesPerSecond + 0.5); ++i)
            program->Step();
    }
    // Leaves the game scene for an empty one, as the hall does.
    void LeaveForLobby() {
        engine::SceneManager::AddSceneSource(std::make_shared<LobbySource>());
        // Only requests the scene; the caller has to run Frames for the change to happen. A failed
        // ASSERT returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(engine::SceneManager::LoadSceneAsync("Lobby"));
    }
    // Points into the test's own copy, so damaging the bundle or removing its signature leaves the
    // sample as it was.
    fs::path Bundle() const { return root / "resources" / "Games" / "devuder" / "game.devuder"; }
    // Takes the bundle's signature away and writes a settings file of the store's secret and `lines`.
    void UnsignedWithSettings(const std::string& lines) {
        fs::remove(Bundle().string() + ".sig");
        options.settingsFile = (root / "empty.settings").string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before Boot reads it. Each setting in `lines` brings its own newline.
        std::ofstream(*options.settingsFile) << "guarded_prefs_secret = test-secret\n" << lines;
    }

    fs::path root;
    Options options;
    // Null until Boot.
    std::unique_ptr<ClientProgram> program;
};

TEST_F(ClientTest, BootsTheSampleGameAndRunsItsStart) {
    // Made before Boot, since the lines of the boot itself are checked too.
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "loadScene progress:1"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OnLoadGameSceneComplete :LuaGameScene"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AtlasLoader:True"));
    EXPECT_EQ(log.Count(LogLevel::Info, kStartLine), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, kHubLine));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "/Games/DevUder/Lua/"));
    // The boot line comes before the scene's progress, the progress ends at 1 before completion.
    const auto entries = log.Entries();
    // Gives the first entry containing the part, or end() if there is none. As end() sorts after
    // every entry, a missing left side fails the comparisons below but a missing right side would
    // pass, which is why the presence checks above are needed as well.
    auto at = [&](const std::string& part) {
        return std::find_if(entries.begin(), entries.end(), [&](const framework::LogEntry& e) {
            return e.text.find(part) != std::string::npos;
        });
    };
    EXPECT_LT(at("LoadAssetsCoroutine(DevUder)"), at("loadScene progress:"));
    EXPECT_LT(at("loadScene progress:1"), at("OnLoadGameSceneComplete :LuaGameScene"));
    EXPECT_LT(at("OnLoadGameSceneComplete :LuaGameScene"), at(kStartLine));
}

TEST_F(ClientTest, TheSampleGameDrivesItsChatPanelAndSettingsDialog) {
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    const std::vector<std::string> lines{
        "ChatDemo: phrases set: Hurry up! | Well played | One more round?",
        "ChatDemo: lists built: 3 phrase cells, 16 emoji cells",
        "ChatDemo: GetEmojiName(/:D) = ChatPanel_Emoji_Teeth",
        "ChatDemo: GetMusicValum = 1.00",
        "ChatDemo: hub heard ChangeMusicVolume 0.50",
        "ChatDemo: music slider moved to 0.50, stored 0.50",
    };
    std::vector<std::string> seen;
    for (const auto& e : log.Entries())
        if (e.text.starts_with("ChatDemo: ")) seen.push_back(e.text);
    // Compares the whole sequence: a missing, extra or reordered ChatDemo line fails, not only a
    // changed one.
    EXPECT_EQ(seen, lines);
    // The demo puts the volume back, and the emoji cells animate without failing.
    EXPECT_EQ(framework::GuardedPrefs::GetFloat("AudioManager.BgMusic", -1.0f), 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Error, "Exception"), 0u);
}

TEST_F(ClientTest, TheSampleScenesExportComponentsAreDrivenByItsScript) {
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    EXPECT_EQ(log.Count(LogLevel::Info, "exports: from the scene: sorting order 12, dealer plays shuffle"),
              1u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "MagicExpressSetter: this engine has no sorting orders; order 12"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "SkeletonActor: this client draws no skeletons; dealer is animated"));
    EXPECT_EQ(log.Count(LogLevel::Error, "Exception"), 0u);
}

TEST_F(ClientTest, LeavingAndComingBackWithinTwentySecondsSkipsTheBundle) {
    Boot();
    Frames(2.0);
    // Begins after the first boot, so the single start line counted below can only come from the
    // second start.
    framework::LogCapture log;
    LeaveForLobby();
    Frames(1.0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OnUnloadGameSceneComplete :LuaGameScene"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OnLoadGameSceneComplete ----003"));
    // Back to the boot scene: its boot component starts the game again.
    ASSERT_TRUE(engine::SceneManager::LoadSceneAsync("Boot"));
    Frames(2.0);
    // The bundle read logs this line at Error level even when it succeeds, so its absence shows
    // that the loaded bundle was used again.
    EXPECT_FALSE(log.Contains(LogLevel::Error, "LoadAssetsCoroutine"));
    EXPECT_EQ(log.Count(LogLevel::Info, kStartLine), 1u);
    // Runs to 28 s after leaving (1 + 2 + 25), well past the twenty seconds. A release still
    // pending from the departure would show up here, under the running game.
    Frames(25.0);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
}

TEST_F(ClientTest, AfterTwentySecondsTheBundleIsReadAgain) {
    Boot();
    Frames(2.0);
    framework::LogCapture log;
    LeaveForLobby();
    // One second more than the twenty, so that the release has happened before the game is started
    // again.
    Frames(21.0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
    EXPECT_FALSE(Kaltrin::GameSession::Instance()->bundleLoaded);
    ASSERT_TRUE(engine::SceneManager::LoadSceneAsync("Boot"));
    Frames(2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadAssetsCoroutine(DevUder)"));
    EXPECT_EQ(log.Count(LogLevel::Info, kStartLine), 1u);
}

TEST_F(ClientTest, ATamperedBundleIsRefused) {
    {
        // Opening for both reading and writing keeps the contents, so a single byte at offset 10
        // changes and the length stays the same. The signature file is left alone and no longer
        // fits. The enclosing block closes the stream, which puts the byte on disk before Boot.
        std::fstream f(Bundle(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(10);
        f.put('\x7f');
    }
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The asset bundle failed to load"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "signature does not match"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, kStartLine));
    EXPECT_FALSE(Kaltrin::GameSession::Instance()->bundleLoaded);
}

TEST_F(ClientTest, AnUnsignedBundleIsRefusedThoughTheSettingsFileAllowsIt) {
    // The settings file cannot allow them.
    UnsignedWithSettings("allow_unsigned_bundles = true\n");
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "allow_unsigned_bundles in the settings file is ignored"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "unsigned bundles are refused"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, kStartLine));
}

TEST_F(ClientTest, AnUnsignedBundleLoadsWithTheDevelopmentOption) {
    UnsignedWithSettings("");
    // Permission comes through the program's options, not the settings file, and its use is still
    // announced by a warning.
    options.allowUnsignedBundles = true;
    framework::LogCapture log;
    Boot();
    Frames(2.0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "--allow-unsigned-bundles"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, kStartLine));
}

TEST_F(ClientTest, ABadGameNameIsRefused) {
    Boot();
    Frames(2.0);
    framework::LogCapture log;
    // The name becomes a folder under Games, where "../devuder" would lead out of it.
    Kaltrin::GameSession::Instance()->LoadGame("../devuder", "lua_main", "Scenes/LuaGameScene", nullptr);
    Frames(1.0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Invalid game name \"../devuder\""));
    EXPECT_FALSE(Kaltrin::GameSession::Instance()->bundleLoaded);
}

TEST_F(ClientTest, HotUpdateStandInServesVolumesAndCallsByName) {
    Boot();
    EXPECT_EQ(Kaltrin::HallLogicApi::BgMusicVolume(), 1.0f);  // the store's read default
    // Set through the host interface, then read straight from the store and back through the
    // interface, so both ends must use the same key. 0.25 is exact in binary, which makes the
    // equality checks sound.
    Kaltrin::HallLogicApi::SetEffectVolume(0.25f);
    EXPECT_EQ(framework::GuardedPrefs::GetFloat(kEffectVolumeKey, 1.0f), 0.25f);
    EXPECT_EQ(Kaltrin::HallLogicApi::EffectVolume(), 0.25f);
    EXPECT_EQ(
        Kaltrin::HallLogicApi::StaticInvoke("Kaltrin.PathManager", "GetAssetBundleNameForGame", {"DevUder"}),
        common::Value("game.devuder"));
    // An unknown method has to throw; an empty result would look like a successful call.
    EXPECT_THROW(Kaltrin::HallLogicApi::StaticInvoke("Kaltrin.PathManager", "NoSuch", {}),
                 common::ArgumentException);
}

TEST_F(ClientTest, CallsByNameOnAnInstanceAcrossCallsAndScriptStates) {
    Boot();
    // Asks for Lua::Inst() on each call, so the table belongs to the script state of the current
    // round. Join called with 'b' gives self.k .. x, that is "ab".
    const auto instance = [] {
        return common::Value(std::make_shared<script::ScriptValue>(Kaltrin::Lua::Inst()->state().DoString(
            "return { k = 'a', Join = function(self, x) return self.k .. x end }")));
    };
    // The second round repeats everything in a fresh script state, so anything InvokeByName kept
    // from the first state would fail there. The three calls inside a round check that repeating a
    // call works too.
    for (int state = 0; state < 2; ++state) {
        const common::Value ins = instance();
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(HotUpdateLayer::InvokeByName("Any.Type", "Join", &ins, {"b"}), common::Value("ab"));
        EXPECT_THROW(HotUpdateLayer::InvokeByName("Any.Type", "Nope", &ins, {}), common::ArgumentException);
        // A value that cannot be indexed fails in the script's own check.
        const common::Value number(5);
        // Written as try and catch because the error's source is checked as well as its type.
        // Another exception type passes this catch and gtest reports it as a failure.
        try {
            HotUpdateLayer::InvokeByName("Any.Type", "Join", &number, {});
            ADD_FAILURE() << "indexing a number succeeded";
        } catch (const script::ScriptError& e) {
            EXPECT_EQ(e.Source(), "invoke:1: ");
        }
        // `ins` is still alive here and is released at the end of the round, after this call, so a
        // ScriptValue has to survive the destruction of its instance.
        Kaltrin::Lua::DestoryInstance();  // the next round runs in a new script state
    }
}

TEST(ClientOptions, ParsesAndRefuses) {
    const Options o = ParseOptions({"--fast", "--seconds", "2.5", "--log-level", "error",
                                    "--allow-unsigned-bundles", "--data-dir", "d", "--resource-dir", "r"});
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.logLevel, "error");
    EXPECT_TRUE(o.allowUnsignedBundles);
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.resourceDir, "r");
    EXPECT_TRUE(ParseOptions({"--help"}).help);
    // In order: a missing value, one that is no number, a negative time, an unknown level and an
    // unknown option.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--seconds"}, {"--seconds", "x"}, {"--seconds", "-1"}, {"--log-level", "loud"}, {"--what"}}) {
        EXPECT_THROW(ParseOptions(bad), common::ArgumentException) << bad[0];
    }
}

using common::testing::CaseName;

struct BudgetCase {
    const char* what;
    std::string value;
    // The budget expected after the boot, which is the default when the value is refused.
    std::uint64_t budget;
    // Lets gtest print the case by its description in failure messages.
    friend void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.what; }
};

class ClientPackWriteBudget : public ClientTest, public ::testing::WithParamInterface<BudgetCase> {};

// The total that scripts may write through file packing comes from the settings file; a value
// that is no number of bytes is said on the log and keeps the default.
TEST_P(ClientPackWriteBudget, ThePackWriteBudgetIsASetting) {
    const auto& [what, value, budget] = GetParam();
    // The budget is static and outlives a test, so it is reset before the boot and again at the
    // end, keeping one case from leaking into the next.
    Kaltrin::Utils::ResetWriteBudget();
    options.settingsFile = (root / "budget.settings").string();
    std::ofstream(*options.settingsFile)
        << "guarded_prefs_secret = test-secret\npack_write_budget = " << value << "\n";
    framework::LogCapture log;
    Boot();
    EXPECT_EQ(Kaltrin::Utils::WriteBudget(), budget) << value;
    // A warning is expected exactly when the value was refused. 1000 stands for the one valid
    // case, so a further valid number in the list needs this condition extended.
    EXPECT_EQ(log.Contains(LogLevel::Warning, "pack_write_budget = \"" + value + "\" is no number of bytes"),
              budget != 1000)
        << value;
    Kaltrin::Utils::ResetWriteBudget();
}

// gtest takes only letters, digits and underscores in a case's name, and the descriptions contain
// spaces, hence CaseName.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientPackWriteBudget,
    ::testing::Values(BudgetCase{"a number of bytes", "1000", 1000},
                      BudgetCase{"no number", "lots", Kaltrin::Utils::kDefaultWriteBudget},
                      BudgetCase{"a negative number", "-5", Kaltrin::Utils::kDefaultWriteBudget}),
    [](const auto& info) { return CaseName(info.param.what); });

// A key of the settings file that nothing reads is warned about with the known key nearest to it;
// the known keys, the family of web addresses among them, are not.
TEST_F(ClientTest, AnUnknownSettingsKeyIsWarnedAboutWithTheNearestKnownOne) {
    options.settingsFile = (root / "typos.settings").string();
    std::ofstream(*options.settingsFile) << "guarded_prefs_secret = test-secret\n"
                                            "bundle_publc_key = 00\n"
                                            "# a comment\n"
                                            "script_time_budjet = 2\n"
                                            "web_url.home = https://example.org\n"
                                            "chanel = 3\n"
                                            "channel = 3\n";
    framework::LogCapture log;
    Boot();
    std::vector<std::string> warned;
    // Keeps just the warnings about the settings file, as the boot may log others.
    for (const auto& e : log.Entries())
        if (e.level == LogLevel::Warning && e.text.starts_with("settings file ")) warned.push_back(e.text);
    const std::string at = "settings file " + *options.settingsFile + ", line ";
    EXPECT_EQ(
        warned,
        (std::vector<std::string>{
            at + "2: unknown key \"bundle_publc_key\"; the nearest known key is \"bundle_public_key\"",
            at + "4: unknown key \"script_time_budjet\"; the nearest known key is \"script_time_budget\"",
            at + "6: unknown key \"chanel\"; the nearest known key is \"channel\"",
        }));
}

TEST_F(ClientTest, RunStopsAfterTheGivenSecondsAndQuits) {
    options.seconds = 1.0;
    Boot();
    // Stays false throughout, so the time limit alone ends the run.
    std::atomic<bool> stop{false};
    bool quitHook = false;
    program->onQuit.push_back([&] { quitHook = true; });
    EXPECT_EQ(program->Run(stop), 0);
    // Elapsed time may carry rounding from adding up frame times, so it is compared with a
    // tolerance.
    EXPECT_NEAR(program->elapsed(), 1.0, 1e-6);
    EXPECT_TRUE(quitHook);
    EXPECT_TRUE(engine::FrameLoop::isQuitting());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(TrackingLog, ThresholdFollowsAnExplicitLogLevelOnly) {
    struct Case {
        std::vector<std::string> args;
        Ostrel::EM_LOG_LEVEL level;
    };
    const Case cases[] = {
        {{}, Ostrel::EM_LOG_LEVEL::EXCEPTION},
        {{"--log-level", "info"}, Ostrel::EM_LOG_LEVEL::INFO},
        {{"--log-level", "warning"}, Ostrel::EM_LOG_LEVEL::WARNING},
        {{"--log-level", "error"}, Ostrel::EM_LOG_LEVEL::ERROR},
        {{"--log-level", "off"}, Ostrel::EM_LOG_LEVEL::NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(TrackingLogLevel(ParseOptions(c.args)), c.level) << c.args.size();
}

TEST(TrackingLog, LinesReachTheHostLoggerWithTheirArgumentsApplied) {
    framework::LogCapture capture;
    auto logger = MakeHostTrackingLogger();
    logger->Info("Ostrel|Send| {0}", std::string("record"));
    // With no arguments the text must pass through unformatted, or the JSON braces would be taken
    // for placeholders.
    logger->Verbose("Ostrel|{\"code\":0}", std::span<const common::Value>{});  // braces without arguments
    // Two placeholders but one argument: the text keeps its {0} and {1}, and the argument is
    // appended after a bar, giving "... | 6", so a bad format string loses neither the line nor
    // its data.
    logger->Error("Ostrel|mainID:{0},idSub:{1}", 6);                           // an argument short
    logger->Exception("Ostrel|Send Exception", common::InvalidOperationException("broken"), {});
    using framework::LogLevel;
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "Ostrel|Send| record"));
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "Ostrel|{\"code\":0}"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Ostrel|mainID:{0},idSub:{1} | 6"));
    // Checks the message only; how the exception's own text is logged is left open.
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Ostrel|Send Exception"));
}

}  // namespace
}  // namespace app
