// What the entry script reaches of the host classes on the boot road.
#include "GameFixture.h"
#include "host/LuaDebug.h"

namespace Kaltrin {
namespace {

class HostScriptsTest : public testing::GameFixture {
  protected:
    script::Ref Script(const std::string& code) { return Lua::Inst()->state().DoString(code); }
};

TEST_F(HostScriptsTest, ScriptsReachTheSessionFacadePathsAndLog) {
    WriteBundle("DevUder");
    GameSession::Instance()->LoadGame("DevUder", "lua_main", "Scenes/LuaGameScene", nullptr);
    Run(1.0);
    HallLogicApi::HotFixGetBgMusicVolume = [] { return 0.5f; };
    framework::LogCapture log;
    EXPECT_EQ(Script("return Kaltrin.GameSession.Instance.gameName").As<std::string>(), "DevUder");
    EXPECT_TRUE(Script("return Kaltrin.GameSession.Instance.bundleLoaded").As<bool>());
    // The asset table, name to asset.
    EXPECT_EQ(Script("return Kaltrin.GameSession.Instance.assetsDict.lua_main.name").As<std::string>(),
              "lua_main");
    EXPECT_EQ(Script("return Kaltrin.HallLogicApi.BgMusicVolume").As<double>(), 0.5);
    EXPECT_EQ(Script("return Kaltrin.HallLogicApi.EffectVolume").As<double>(), 0.0);
    EXPECT_EQ(Script("return Kaltrin.PathManager.GetAssetBundleNameForGame('DevUder')").As<std::string>(),
              "game.devuder");
    EXPECT_EQ(Script("return Kaltrin.PathManager.GameAssetBundlePrefix").As<std::string>(), "game");
    Script("Kaltrin.LuaDebug.Log('from a script')");
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "from a script"));
    // A bad folder name reaches the script as an error with its text.
    EXPECT_NE(Script("local ok, e = pcall(Kaltrin.PathManager.GetBuiltinLuaSubDirForGame, 'DevUder', '..') "
                     "return tostring(e)")
                  .As<std::string>()
                  .find("Invalid folder name"),
              std::string::npos);
    // A script function can stand for the progress handler (the load then disposes that script state).
    Script(
        "Kaltrin.GameSession.Instance:LoadGame('DevUder', 'lua_main', 'Scenes/LuaGameScene', function(p) "
        "end)");
    EXPECT_TRUE(GameSession::Instance()->hasProgressHandler());
}

}  // namespace
}  // namespace Kaltrin
