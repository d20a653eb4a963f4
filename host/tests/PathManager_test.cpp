/*
 * Checks how folder and file paths are built from a game name, and which names are refused. The
 * fixture first sets the two root folders, since the results depend on that static state, and
 * resets it afterwards. The tests compare whole paths, the logged error for a missing name and the
 * exceptions for bad ones.
 */
#include "host/PathManager.h"

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "framework/AppFolders.h"
#include "framework/LogCapture.h"
#include "host/ResetForTests.h"

namespace Kaltrin {
namespace {

class PathManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetForTests();
        // This root ends in a slash and the data folder does not, yet the paths expected below
        // have a single slash after either.
        framework::AppFolders::SetPersistentResourceFolder("/res/");
        framework::AppFolders::SetDataFolder("/data");
    }
    void TearDown() override { ResetForTests(); }
};

TEST_F(PathManagerTest, Paths) {
    EXPECT_EQ(PathManager::GetAssetBundleDir(), "/res/Games/");
    // Asset paths use the name in lower case, while the script folders below keep its case, which
    // matters on a case-sensitive file system.
    EXPECT_EQ(PathManager::GetAssetBundleDirForGame("DevUder"), "/res/Games/devuder/");
    EXPECT_EQ(PathManager::GetAssetBundleNameForGame("DevUder"), "game.devuder");
    EXPECT_EQ(PathManager::GetAssetBundlePathForGame("DevUder"), "/res/Games/devuder/game.devuder");
    EXPECT_EQ(PathManager::GetAssetBundlePackPathForGame("DevUder"), "/res/Games/devuder.zip");
    EXPECT_EQ(PathManager::GetBuiltinLuaDirForGame("DevUder"), "/data/Games/DevUder/Lua/");
    EXPECT_EQ(PathManager::GetBuiltinLuaCommonDirForGame("DevUder"), "/data/Games/DevUder/Lua/LuaCommon/");
    EXPECT_EQ(PathManager::GetBuiltinLuaSubDirForGame("DevUder", "ui"), "/data/Games/DevUder/Lua/ui/");
    EXPECT_EQ(PathManager::GetCompiledLuaDirForGame("DevUder"), "/data/Games/DevUder/LuaBuild/");
}

TEST_F(PathManagerTest, PackPathOfNoGameLogsTheCallStack) {
    framework::LogCapture log;
    EXPECT_EQ(PathManager::GetAssetBundlePackPathForGame(std::nullopt), std::nullopt);
    // Here an empty name counts as no game, while the other path functions tested below throw for
    // it.
    EXPECT_EQ(PathManager::GetAssetBundlePackPathForGame(""), std::nullopt);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, framework::LogLevel::Error);
    // Searching backwards from position 0 is a test for the prefix. The call stack after it
    // varies, so only its presence is checked, by length.
    EXPECT_EQ(entries[0].text.rfind("GetAssetBundlePackPathForGame gameName is null \n", 0), 0u);
    EXPECT_GT(entries[0].text.size(),
              std::string("GetAssetBundlePackPathForGame gameName is null \n").size());
}

TEST_F(PathManagerTest, NamesThatCouldLeaveTheFolderAreRefused) {
    for (const char* bad : {"..", "../x", "a/b", "a\\b", "", "dev uder", "dév", "a.b", "~"}) {
        EXPECT_THROW(PathManager::GetAssetBundlePathForGame(bad), common::ArgumentException) << bad;
        EXPECT_THROW(PathManager::GetBuiltinLuaDirForGame(bad), common::ArgumentException) << bad;
        EXPECT_THROW(PathManager::GetBuiltinLuaSubDirForGame("DevUder", bad), common::ArgumentException)
            << bad;
    }
    // A bad name still throws here; the empty result is kept for a missing one.
    EXPECT_THROW(PathManager::GetAssetBundlePackPathForGame("../x"), common::ArgumentException);
    EXPECT_TRUE(PathManager::IsSafeName("Dev-Uder_2"));
}

}  // namespace
}  // namespace Kaltrin
