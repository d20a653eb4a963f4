// Leaving a game: cleanup, the release of the bundle 20 s later, and its cancellation.
#include "GameFixture.h"

namespace Kaltrin {
namespace {

using framework::LogLevel;

class GameUnloadTest : public testing::GameFixture {
  protected:
    GameSession& Session() { return *GameSession::Instance(); }
    // Plays a game up to its running state. The 60 frames cover the bundle, the scene and the
    // start of the script.
    void Boot() {
        Session().LoadGame("DevUder", "lua_main", "Scenes/LuaGameScene", nullptr);
        Run(1.0);
        ASSERT_TRUE(Session().bundleLoaded);
    }
    // Calls the handler directly: no scene is really unloaded, so only the session's own reaction
    // is tested.
    void Leave() { Session().OnUnloadGameSceneComplete(Session().gameScene); }
};

TEST_F(GameUnloadTest, LeavingCleansUpInOrderWithTheNumberedLines) {
    WriteBundle("DevUder");
    Boot();
    // Not marked permanent, so leaving must remove it; the broadcast below would otherwise fail
    // the test.
    Messenger::AddListener("game",
                           Callback([](const common::Value&) { FAIL() << "dropped listener called"; }));
    int kept = 0;
    Messenger::AddListener("hall", Callback([&](const common::Value&) { ++kept; }));
    Messenger::MarkAsPermanent("hall");
    ASSERT_TRUE(Session().gameController);
    ASSERT_NE(Lua::Current(), nullptr);

    // Created after the boot, so the comparison sees only the lines written while leaving.
    framework::LogCapture log;
    Leave();
    std::vector<std::string> lines;
    for (const auto& e : log.Entries()) lines.push_back(e.text);
    // The whole list is compared, which fixes the order too: the script state is destroyed between
    // steps 001 and 002 of the cleanup.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"OnUnloadGameSceneComplete :LuaGameScene",
                                        "OnLoadGameSceneComplete ----001", "LuaDestoryInstance ----001",
                                        "LuaDestoryInstance ----002", "LuaDestoryInstance ----003",
                                        "OnLoadGameSceneComplete ----002", "OnLoadGameSceneComplete ----003",
                                        "OnUnloadGameSceneComplete Finish:LuaGameScene"}));
    Messenger::Broadcast("game", 1);
    Messenger::Broadcast("hall", 1);
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(Session().gameController);
    EXPECT_EQ(Lua::Current(), nullptr);
    // A nonzero id means that a release is pending; 0 means there is none.
    EXPECT_NE(Session().autoreleaseTimer(), 0u);
    EXPECT_TRUE(Session().bundleLoaded);  // released only later
}

TEST_F(GameUnloadTest, StartingAgainWithin20SecondsReusesTheBundle) {
    WriteBundle("DevUder");
    Boot();
    Leave();
    Run(19.0);
    framework::LogCapture log;
    Session().LoadGame("DevUder", "lua_main", "Scenes/LuaGameScene", Recorder());
    // Checked before any frame runs: LoadGame itself cancels the timer, so no frame can release
    // the bundle in between.
    EXPECT_EQ(Session().autoreleaseTimer(), 0u);
    // The old release was due one second into this run, as 19 of its 20 seconds had passed.
    Run(25.0);  // well past the old release time: it was cancelled
    EXPECT_FALSE(log.Contains(LogLevel::Error, "LoadAssetsCoroutine"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
    EXPECT_TRUE(Session().bundleLoaded);
    ASSERT_FALSE(progress.empty());
    EXPECT_GE(progress.front(), 0.7f);
    EXPECT_NE(Lua::Current(), nullptr);
}

TEST_F(GameUnloadTest, After20SecondsTheBundleIsReleasedAndReadAgain) {
    WriteBundle("DevUder");
    Boot();
    Leave();
    framework::LogCapture log;
    engine::LogCapture engineLog;
    // The two runs end at 19.9 s and 20.1 s, one on each side of the release.
    Run(19.9);
    EXPECT_TRUE(Session().bundleLoaded);
    Run(0.2);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
    EXPECT_TRUE(engineLog.Contains(engine::LogType::Log, "Unload Bundle!"));
    EXPECT_FALSE(Session().bundleLoaded);
    EXPECT_FALSE(Session().GetAsset("lua_main"));
    EXPECT_EQ(Session().autoreleaseTimer(), 0u);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());

    Session().LoadGame("DevUder", "lua_main", "Scenes/LuaGameScene", nullptr);
    Run(1.0);
    // This line appears only when a bundle is read, so the shortcut for an already loaded game was
    // not taken.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadAssetsCoroutine(DevUder)"));
    EXPECT_TRUE(Session().bundleLoaded);
}

TEST_F(GameUnloadTest, AGameLoadingItselfAgainKeepsItsBundle) {
    // The hot-update layer reports the old game scene's unload, which a single-scene load makes
    // after LoadGame has run.
    engine::SceneManager::AddSceneUnloaded([](engine::Scene s) {
        // Limited to the game's scene, so unloading another one does not count as leaving the
        // game.
        if (s.name() == "LuaGameScene") GameSession::Instance()->OnUnloadGameSceneComplete(s);
    });
    WriteBundle("DevUder");
    Boot();
    framework::LogCapture log;
    // The request comes from the running script itself, as when a game restarts from its own code.
    Lua::Inst()->state().DoString(
        "Kaltrin.GameSession.Instance:LoadGame('DevUder', 'lua_main', 'Scenes/LuaGameScene', nil)");
    Run(1.0);
    ASSERT_TRUE(log.Contains(LogLevel::Info, "OnUnloadGameSceneComplete :LuaGameScene"));
    // The unload was reported while the same game was loading again, so it must not start a
    // release timer for the bundle the new scene uses.
    EXPECT_EQ(Session().autoreleaseTimer(), 0u);
    // Together with the second before, this passes the 20 s at which a wrongly started timer would
    // fire.
    Run(21.0);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
    EXPECT_TRUE(Session().bundleLoaded);
    EXPECT_TRUE(Session().GetAsset("lua_main"));
    EXPECT_FALSE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
    ASSERT_NE(Lua::Current(), nullptr);
    EXPECT_TRUE(Lua::Current()->getItem("started").As<bool>());
}

TEST_F(GameUnloadTest, TwoUnloadsLeaveOnePendingRelease) {
    WriteBundle("DevUder");
    Boot();
    Leave();
    const std::uint32_t first = Session().autoreleaseTimer();
    Run(10.0);
    Leave();
    const std::uint32_t second = Session().autoreleaseTimer();
    // The second leave replaces the timer instead of keeping the old one, so the 20 seconds count
    // from the latest leave.
    EXPECT_NE(first, second);
    framework::LogCapture log;
    // Counted from the first leave, this run goes from 10 s to 25 s and passes the first due time
    // of 20 s. The second timer is due at 30 s, and the next run ends at 30.1 s.
    Run(15.0);  // the first timer's time passes: nothing happens
    EXPECT_FALSE(log.Contains(LogLevel::Info, "ReleaseAssets Start"));
    Run(5.1);
    EXPECT_EQ(log.Count(LogLevel::Info, "ReleaseAssets Start"), 1u);
}

}  // namespace
}  // namespace Kaltrin
