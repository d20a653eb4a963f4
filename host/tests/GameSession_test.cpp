#include "host/GameSession.h"
#include "common/testing/CaseName.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "GameFixture.h"
#include "host/GameStart.h"

namespace Kaltrin {
namespace {

using framework::LogLevel;
using testing::GameFixture;
using testing::SampleEntries;
namespace fs = std::filesystem;

using common::testing::CaseName;

class GameSessionTest : public GameFixture {
  protected:
    // Asks for the instance on each use instead of keeping a reference, because a reset in the
    // middle of a test replaces the session.
    GameSession& Session() { return *GameSession::Instance(); }
    void Load(const std::string& game = "DevUder", const std::string& luaMain = "lua_main",
              const std::string& scene = "Scenes/LuaGameScene", LoadGameProgressHandler h = nullptr) {
        Session().LoadGame(game, luaMain, scene, std::move(h));
    }

  public:
    // Public because the case lambdas further down use a plain GameSessionTest reference, through
    // which a derived test class cannot reach protected members.
    std::string BundlePath() { return PathManager::GetAssetBundlePathForGame("DevUder"); }
    // Writes the signed bundle, then puts a special file in place of `path`.
    void ReplaceWith(const std::string& path, const std::string& kind) {
        WriteBundle("DevUder");
        // The path must be free first, since neither a symlink nor a FIFO can be created over an
        // existing file. The other file of the pair stays valid, so a refusal can only come from
        // the replaced one.
        fs::remove(path);
        if (kind == "folder") fs::create_directories(path);
        if (kind == "zero") fs::create_symlink("/dev/zero", path);
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
    }

  protected:
    // Looks at the type alone: a global that was never set is nil, and a script that stores a
    // string does not count as started here. Without a Lua state the answer is false.
    bool ScriptStarted() {
        Lua* lua = Lua::Current();
        return lua != nullptr && lua->getItem("started").Type() == LUA_TBOOLEAN;
    }
};

TEST_F(GameSessionTest, BootComponentLoadsTheFirstGame) {
    WriteBundle("DevUder");
    framework::LogCapture log;
    engine::SceneObject::Create("Boot")->AddComponent<GameStart>();
    engine::SceneObject::Create("Boot2")->AddComponent<GameStart_Wexo>();
    // Six frames are enough for both components to start and request their load, but the test
    // checks the final state only after another 30.
    Run(0.1);
    // The game name is in lower case both in the folder and in the file extension, although the
    // session keeps it as "DevUder".
    const std::string path = (root / "res" / "Games" / "devuder" / "game.devuder").string();
    // The session writes this trace line at error level, so its presence means that a bundle is
    // being read, not that the load failed.
    EXPECT_EQ(log.Count(LogLevel::Error, "LoadAssetsCoroutine(DevUder) :" + path), 2u);  // once per component
    Run(0.5);
    EXPECT_EQ(Session().gameName, "DevUder");
    EXPECT_EQ(Session().gameLuaMain, "lua_main");
    EXPECT_EQ(Session().gameSceneName, "Scenes/LuaGameScene");
    EXPECT_TRUE(Session().bundleLoaded);
    EXPECT_EQ(Session().gameScene.name(), "LuaGameScene");
    EXPECT_TRUE(ScriptStarted());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "loadScene progress:1"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OnLoadGameSceneComplete :LuaGameScene"));
    // The sample scene has no object named AtlasLoader, which gives True; a scene that contains
    // one logs False.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AtlasLoader:True"));
}

TEST_F(GameSessionTest, ProgressValuesOfOneLoad) {
    WriteBundle("DevUder");
    Load("DevUder", "lua_main", "Scenes/LuaGameScene", Recorder());
    // The bundle routine's first test runs at once, in the same frame.
    EXPECT_EQ(progress, (std::vector<float>{0.0f}));
    Run(1.0);
    ASSERT_FALSE(progress.empty());
    const auto one = std::count(progress.begin(), progress.end(), 1.0f);
    // A second 1.0 would mean that completion was reported twice.
    EXPECT_EQ(one, 1);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
    // The bundle phases never pass 0.7; scene values are 0.7 + 0.3 × s / 0.9.
    const auto scene = std::find(progress.begin(), progress.end(), 0.7f);
    ASSERT_NE(scene, progress.end());
    for (auto it = progress.begin(); it != scene; ++it) EXPECT_LE(*it, 0.7f);
    // For a scene progress s of 0.5 this is about 0.867, and s = 0.9 gives the full 1.0. The
    // search compares floats exactly, so the order of operations has to match the session's.
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 0.7f + 0.3f * (0.5f / 0.9f)) != progress.end());
    EXPECT_TRUE(std::any_of(progress.begin(), scene, [](float p) { return p <= 0.35f; }));
    // The handler is gone once the scene is reported loaded: a later load reports nothing.
    EXPECT_FALSE(Session().hasProgressHandler());
    progress.clear();
    Load();
    Run(1.0);
    EXPECT_TRUE(progress.empty());
}

// With the bundle already loaded, a request for the same game goes straight to the scene. The
// script and scene names passed along are ignored in favour of those from the first load, so
// "other_main" and "Scenes/Other" need not exist.
TEST_F(GameSessionTest, SameGameAgainSkipsTheBundleAndKeepsItsNames) {
    WriteBundle("DevUder");
    Load();
    Run(1.0);
    ASSERT_TRUE(ScriptStarted());
    framework::LogCapture log;
    Load("DevUder", "other_main", "Scenes/Other", Recorder());
    EXPECT_EQ(Lua::Current(), nullptr);  // the script state goes first
    Run(1.0);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "LoadAssetsCoroutine"));
    EXPECT_EQ(Session().gameLuaMain, "lua_main");
    EXPECT_EQ(Session().gameSceneName, "Scenes/LuaGameScene");
    ASSERT_FALSE(progress.empty());
    // The bundle's share of the range, 0 to 0.7, is never reported because that phase does not
    // run.
    EXPECT_GE(progress.front(), 0.7f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(ScriptStarted());
}

TEST_F(GameSessionTest, HandlerGivenEarlierKeepsReporting) {
    WriteBundle("DevUder");
    Load("DevUder", "lua_main", "Scenes/LuaGameScene", Recorder());
    Load();  // before the first completed, without a handler: the earlier one stays
    Run(1.0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
}

struct RefusedBundle {
    const char* what;
    std::function<void(GameSessionTest&)> prepare;
    const char* error;
    friend void PrintTo(const RefusedBundle& c, std::ostream* os) { *os << c.what; }
};

class GameSessionRefusedBundle : public GameSessionTest,
                                 public ::testing::WithParamInterface<RefusedBundle> {};

TEST_P(GameSessionRefusedBundle, RefusedBundlesStopTheLoad) {
    const RefusedBundle& c = GetParam();
    c.prepare(*this);
    engine::LogCapture engineLog;
    Load(std::string(c.what) == "bad game name" ? "../DevUder" : "DevUder", "lua_main", "Scenes/LuaGameScene",
         Recorder());
    Run(1.0);
    EXPECT_TRUE(engineLog.Contains(engine::LogType::Error, "The asset bundle failed to load"));
    EXPECT_TRUE(engineLog.Contains(engine::LogType::Error, c.error));
    EXPECT_FALSE(Session().bundleLoaded);
    EXPECT_EQ(sceneLoads, 0);
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](float p) { return p <= 0.35f; }));
    EXPECT_EQ(Lua::Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSessionRefusedBundle,
    ::testing::Values(
        RefusedBundle{"missing", [](GameSessionTest&) {}, "cannot open bundle file"},
        RefusedBundle{"tampered",
                      [](GameSessionTest& t) {
                          const auto path = t.WriteBundle("DevUder");
                          std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                          f.seekp(40);
                          f.put('X');
                      },
                      "signature does not match"},
        RefusedBundle{"unsigned",
                      [](GameSessionTest& t) { fs::remove(t.WriteBundle("DevUder").string() + ".sig"); },
                      "signature file"},
        RefusedBundle{"signed by another key",
                      [](GameSessionTest& t) {
                          t.WriteBundle("DevUder");
                          t.signer.Renew();
                          t.WriteBundle("DevUder");  // re-signed with a key nobody trusts
                      },
                      "signature does not match"},
        RefusedBundle{"no key configured",
                      [](GameSessionTest& t) {
                          t.WriteBundle("DevUder");
                          framework::ProgramSettings::Set(BundleSignature::kPublicKeySetting, "");
                      },
                      "unsigned bundles are refused"},
        RefusedBundle{"bad game name", [](GameSessionTest&) {}, "Invalid game name \"../DevUder\""},
        // Only regular files are read; none of these may block, throw or fill the memory.
        RefusedBundle{"bundle is a folder",
                      [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath(), "folder"); },
                      "is not a regular file"},
        RefusedBundle{"bundle is the zero device",
                      [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath(), "zero"); },
                      "is not a regular file"},
        RefusedBundle{"bundle is a FIFO", [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath(), "fifo"); },
                      "is not a regular file"},
        RefusedBundle{"signature is a folder",
                      [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath() + ".sig", "folder"); },
                      "signature file cannot be read"},
        RefusedBundle{"signature is the zero device",
                      [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath() + ".sig", "zero"); },
                      "is not a regular file"},
        RefusedBundle{"signature is a FIFO",
                      [](GameSessionTest& t) { t.ReplaceWith(t.BundlePath() + ".sig", "fifo"); },
                      "is not a regular file"},
        RefusedBundle{"signature longer than a signature",
                      [](GameSessionTest& t) {
                          t.WriteBundle("DevUder");
                          std::ofstream(t.BundlePath() + ".sig", std::ios::app) << "x";
                      },
                      "is larger than 64 bytes"},
        RefusedBundle{"bundle over its cap",
                      [](GameSessionTest& t) {
                          t.WriteBundle("DevUder");
                          framework::ProgramSettings::Set(BundleLoader::kMaxBundleBytesSetting, "100");
                      },
                      "is larger than 100 bytes"},
        RefusedBundle{"entry over its cap",
                      [](GameSessionTest& t) {
                          t.WriteBundle("DevUder");
                          framework::ProgramSettings::Set(BundleLoader::kMaxEntryBytesSetting, "10");
                      },
                      "more than the cap of 10"}),
    [](const auto& info) { return CaseName(info.param.what); });

// Both settings matter: the same missing key without the permission is refused in the table of
// cases above.
TEST_F(GameSessionTest, UnsignedBundlesLoadOnlyWhenExplicitlyAllowed) {
    fs::remove(WriteBundle("DevUder").string() + ".sig");
    framework::ProgramSettings::Set(BundleSignature::kPublicKeySetting, "");
    framework::ProgramSettings::Set(BundleSignature::kAllowUnsignedSetting, "true");
    Load();
    Run(1.0);
    EXPECT_TRUE(Session().bundleLoaded);
    EXPECT_TRUE(ScriptStarted());
}

// The failed attempt leaves bundleLoaded false, so the same game name does not take the shortcut
// to the scene, and the file written in the meantime is picked up.
TEST_F(GameSessionTest, AfterAFailedLoadTheNextLoadReadsTheBundleAgain) {
    Load();
    Run(0.5);
    EXPECT_FALSE(Session().bundleLoaded);
    WriteBundle("DevUder");
    Load();
    Run(1.0);
    EXPECT_TRUE(Session().bundleLoaded);
}

// A missing name and an empty one are treated alike. The call returns before it stores the handler
// or drops the script state, so the running game goes on.
TEST_F(GameSessionTest, EmptyGameNameOnlySwitchesTheDispatcherOn) {
    WriteBundle("DevUder");
    Load();
    Run(1.0);
    ASSERT_TRUE(ScriptStarted());
    // Switched off first, so that finding it on proves the calls did it.
    framework::NetMsgDispatcher::Active = false;
    framework::LogCapture log;
    Session().LoadGame(std::nullopt, "x", "y", Recorder());
    Session().LoadGame(std::string(), "x", "y", Recorder());
    EXPECT_TRUE(framework::NetMsgDispatcher::Active);
    EXPECT_EQ(log.Count(LogLevel::Info, "GameSession: gameName cannot be empty."), 2u);
    EXPECT_FALSE(Session().hasProgressHandler());
    EXPECT_NE(Lua::Current(), nullptr);
}

// All four assets share the name "a". A second text does not displace the first, a sprite
// displaces the text, and a later text does not displace the sprite.
TEST_F(GameSessionTest, AssetTableDuplicates) {
    Session().ClearAssets(false);
    auto text1 = engine::TextAsset::Create("a", {'1'});
    auto text2 = engine::TextAsset::Create("a", {'2'});
    auto sprite = engine::Sprite::Create("a", 1, 1);
    auto text3 = engine::TextAsset::Create("a", {'3'});
    Session().AddAsset(text1);
    Session().AddAsset(text2);
    EXPECT_EQ(Session().GetAsset("a"), engine::Handle<engine::Object>(text1));
    Session().AddAsset(sprite);
    EXPECT_EQ(Session().GetAsset("a"), engine::Handle<engine::Object>(sprite));
    Session().AddAsset(text3);
    EXPECT_EQ(Session().GetAsset("a"), engine::Handle<engine::Object>(sprite));
    // A null asset is ignored, and an unknown name gives an empty handle.
    Session().AddAsset(nullptr);
    EXPECT_FALSE(Session().GetAsset("none"));
}

TEST_F(GameSessionTest, EntryScriptFromTheBundleBindsItsTable) {
    // The script stores whether "this" was already set in its table when Start ran, which fixes
    // the order: bind first, then start.
    WriteBundle("DevUder",
                SampleEntries("local t = {} function t.Start() started = t.this ~= nil end return t"));
    // The bundle holds the script as "lua_main", so the folders in front of the name play no part
    // in finding it.
    Load("DevUder", "x/y/lua_main");
    Run(1.0);
    engine::Handle<LuaActivity> activity = LuaActivity::GetActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->sceneObject()->GetName(), "Kaltrin.LuaActivity");
    EXPECT_TRUE(activity->table.IsTable());
    EXPECT_EQ(Lua::Current()->getItem("started").As<bool>(), true);
    EXPECT_EQ(Session().gameController, LuaActivity::GetGameController());
    EXPECT_TRUE(Session().gameController);
    // The order matters: the common folder is searched before the game's own.
    EXPECT_EQ(activity->luaScriptSearchPaths,
              (std::vector<std::string>{PathManager::GetBuiltinLuaCommonDirForGame("DevUder"),
                                        PathManager::GetBuiltinLuaDirForGame("DevUder")}));
}

// The chunk itself still runs and sets the global; only the binding is skipped, since 5 is not a
// table.
TEST_F(GameSessionTest, EntryScriptReturningNoTableBindsNothing) {
    WriteBundle("DevUder", SampleEntries("started = true return 5"));
    Load();
    Run(1.0);
    EXPECT_TRUE(ScriptStarted());
    EXPECT_FALSE(LuaActivity::GetActivity()->table.IsTable());
}

TEST_F(GameSessionTest, ExistingActivityObjectIsUsedAsItIs) {
    auto entries = SampleEntries();
    // Entry 1 is the scene file. The new scene brings its own object with the activity's name but
    // without the component.
    entries[1].second = R"({"objects":[{"name":"Kaltrin.LuaActivity"},{"name":"AtlasLoader"}]})";
    WriteBundle("DevUder", entries);
    framework::LogCapture log;
    Load();
    Run(1.0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "AtlasLoader:False"));
    engine::Handle<engine::SceneObject> go = engine::SceneObject::Find("Kaltrin.LuaActivity");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->componentCount(), 1u);  // only its transform: nothing was added
    // The object is found by name and left alone, so there is no activity, no controller and
    // nothing to run the entry script.
    EXPECT_FALSE(LuaActivity::GetActivity());
    EXPECT_FALSE(Session().gameController);
    EXPECT_FALSE(ScriptStarted());
}

TEST_F(GameSessionTest, ActivityStartingWithNoGameLogsTheRefusalAsTheEntryError) {
    engine::LogCapture engineLog;
    // With no object of that name present, GetActivity creates one. Its Start runs only in the
    // frames that follow.
    ASSERT_TRUE(LuaActivity::GetActivity());
    Run(0.1);
    const auto errors = engineLog.OfType(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              "Invalid game name \"\": only letters, digits, '_' and '-' are allowed\nLua (at <no source>)");
    EXPECT_EQ(errors[0].contextName, "Kaltrin.LuaActivity");
    EXPECT_TRUE(engineLog.OfType(engine::LogType::Exception).empty());  // nothing thrown out of Start
    EXPECT_TRUE(LuaActivity::GetActivity()->luaScriptSearchPaths.empty());
    EXPECT_EQ(Lua::Current(), nullptr);
}

// The bundle phase completes and may report up to 0.7, but without a scene operation there are no
// scene values and no completion.
TEST_F(GameSessionTest, NoSceneLoaderEndsTheLoadWithAnError) {
    WriteBundle("DevUder");
    HallLogicApi::HotFixLoadSceneAsync = nullptr;
    framework::LogCapture log;
    Load("DevUder", "lua_main", "Scenes/LuaGameScene", Recorder());
    Run(1.0);
    EXPECT_TRUE(Session().bundleLoaded);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "GameSession: no scene loading operation for Scenes/LuaGameScene"));
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](float p) { return p <= 0.7f; }));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "loadScene progress:"));
}

TEST_F(GameSessionTest, SecondLoadWhileTheBundleLoadsRestartsIt) {
    WriteBundle("DevUder");
    WriteBundle("Other", SampleEntries("return { Start = function() started = 'other' end }"));
    Load("DevUder");
    Load("Other");  // in the same frame: only this one goes on
    Run(1.0);
    EXPECT_EQ(Session().gameName, "Other");
    // One scene request and one loaded bundle show that the replaced load neither continued nor
    // left its bundle behind.
    EXPECT_EQ(sceneLoads, 1);
    EXPECT_EQ(Lua::Current()->getItem("started").As<std::string>(), "other");
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(GameSessionTest, DestroyInstanceWithoutSessionFails) {
    // Makes sure a session exists, so the first destroy succeeds and only the second one throws.
    GameSession::Instance();
    GameSession::DestroyInstance();
    EXPECT_THROW(GameSession::DestroyInstance(), common::NullReferenceException);
    EXPECT_TRUE(GameSession::Instance());  // the lock was released
}

}  // namespace
}  // namespace Kaltrin
