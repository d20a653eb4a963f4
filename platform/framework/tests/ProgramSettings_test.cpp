/*
 * Tests the settings map and its file loader, the channel number derived from it, and two
 * neighbours that share the same reset: the application folders and the dispatcher switch. All of
 * these are process-wide, so the fixture resets them before and after each test and deletes the
 * settings file it may have written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/Errors.h"
#include "framework/AppFolders.h"
#include "framework/DistributionChannel.h"
#include "framework/NetMsgDispatcher.h"
#include "framework/ProgramSettings.h"
#include "framework/ResetForTests.h"

namespace fs = std::filesystem;
using framework::AppFolders;
using framework::DistributionChannel;
using framework::ProgramSettings;

namespace {

class ProgramSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { framework::ResetForTests(); }
    void TearDown() override {
        framework::ResetForTests();
        fs::remove(file_);
    }
    void WriteFile(const std::string& text) { std::ofstream(file_) << text; }

    // The process id keeps test processes running at the same time from sharing a file.
    fs::path file_ = fs::temp_directory_path() / ("program-settings-" + std::to_string(getpid()) + ".conf");
};

}  // namespace

TEST_F(ProgramSettingsTest, FileLinesFillTheSettingsAndLaterValuesWin) {
    ProgramSettings::Set("channel", "1");
    // The secret line covers several rules at once: blanks around key and value go, the carriage
    // return goes, and the split at the first '=' leaves "a=b=c" whole. The channel line must
    // replace the "1" set above.
    WriteFile(
        "# program settings\n"
        "\n"
        "  guarded_prefs_secret =  a=b=c  \r\n"
        "channel=9999\n"
        "empty =\n");
    ProgramSettings::LoadFile(file_);
    EXPECT_EQ(ProgramSettings::Get("guarded_prefs_secret"), "a=b=c");
    EXPECT_EQ(ProgramSettings::Get("channel"), "9999");
    EXPECT_EQ(ProgramSettings::Get("empty"), "");
    EXPECT_EQ(ProgramSettings::Get("missing"), std::nullopt);
    EXPECT_EQ(ProgramSettings::GetOr("missing", "fallback"), "fallback");
}

TEST_F(ProgramSettingsTest, BadFilesAreClearErrorsThatDoNotEchoTheLine) {
    // Nothing has been written yet, so this load fails on opening the file.
    EXPECT_THROW(ProgramSettings::LoadFile(file_), common::ArgumentException);
    WriteFile("channel = 3\nsecret-without-equals\n");
    try {
        ProgramSettings::LoadFile(file_);
        FAIL() << "expected a format error";
    } catch (const common::FormatException& e) {
        // The message must locate the fault by line number, here 2, without quoting the line,
        // which might hold a secret.
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("secret-without-equals"), std::string::npos);
    }
    // An '=' with nothing before it is as wrong as no '=' at all.
    WriteFile(" = value\n");
    EXPECT_THROW(ProgramSettings::LoadFile(file_), common::FormatException);
}

TEST_F(ProgramSettingsTest, ChannelNumberComesFromTheChannelSetting) {
    EXPECT_EQ(DistributionChannel::Number(), 0);
    for (const auto& [text, number] :
         std::vector<std::pair<std::string, int>>{{"9999", 9999}, {" 12 ", 12}, {"-3", -3}}) {
        ProgramSettings::Set("channel", text);
        EXPECT_EQ(DistributionChannel::Number(), number) << text;
    }
    // Empty text is an error although an unset channel is 0; "12a" has trailing text, "abc" has no
    // digits, and 99999999999 does not fit an int.
    for (const char* bad : {"", "12a", "abc", "99999999999"}) {
        ProgramSettings::Set("channel", bad);
        EXPECT_THROW(DistributionChannel::Number(), common::FormatException) << bad;
    }
}

TEST_F(ProgramSettingsTest, FoldersMustBeSetAndLoseTrailingSlashes) {
    EXPECT_THROW(AppFolders::PersistentResourceFolder(), common::InvalidOperationException);
    EXPECT_THROW(AppFolders::DataFolder(), common::InvalidOperationException);
    AppFolders::SetPersistentResourceFolder("/sdcard/hall//");
    // A root folder consists of nothing but a slash and must not be trimmed to an empty path.
    AppFolders::SetDataFolder("/");
    EXPECT_EQ(AppFolders::PersistentResourceFolder(), "/sdcard/hall");
    EXPECT_EQ(AppFolders::DataFolder(), "/");
}

TEST_F(ProgramSettingsTest, DispatcherSwitchStartsOnAndResets) {
    EXPECT_TRUE(framework::NetMsgDispatcher::Active);
    // Switched off first, so that the reset has something to restore.
    framework::NetMsgDispatcher::Active = false;
    framework::NetMsgDispatcher::Reset();
    EXPECT_TRUE(framework::NetMsgDispatcher::Active);
}
