// Kaltrin.API, the screen log and the file packer.
#include "exports/Api.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ExportsFixture.h"
#include "framework/AppFolders.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

class ApiTest : public testing::ExportsFixture {
  protected:
    void SetUp() override {
        ExportsFixture::SetUp();
        root = fs::temp_directory_path() / ("hall_exports_api_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "res");
        framework::AppFolders::SetPersistentResourceFolder((root / "res").string());
    }
    void TearDown() override {
        Kaltrin::API::Reset();
        framework::AppFolders::Reset();
        fs::remove_all(root);
        ExportsFixture::TearDown();
    }
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path root;
};

TEST_F(ApiTest, PhoneServicesAreRecordedAndSaidNotDone) {
    framework::LogCapture log;
    Run("Kaltrin.API.OpenWebView('https://example.invalid') Kaltrin.API.Vibrate() "
        "Kaltrin.API.SharePicture('shot.png')");
    // The address is recorded, but no web view is open: none was shown.
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsWebViewOpen()"));
    EXPECT_EQ(Kaltrin::API::WebViewUrl(), "https://example.invalid");
    EXPECT_EQ(Kaltrin::API::VibrateRequests(), 1);
    EXPECT_EQ(Kaltrin::API::LastSharedPicture(), "shot.png");
    for (const char* text : {"no web view", "cannot vibrate", "was not shared"})
        EXPECT_TRUE(log.Contains(framework::LogLevel::Info, text)) << text;
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsPointerOverUI()"));
    Run("Kaltrin.API.CloseWebView()");
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsWebViewOpen()"));
}

TEST_F(ApiTest, TheScreenLogKeepsItsLastLines) {
    Run("Kaltrin.ScreenLogger.MaxLines = 2 for i = 1, 4 do Kaltrin.ScreenLogger.Log('line ' .. i) end");
    EXPECT_EQ(Eval<std::string>("Kaltrin.ScreenLogger.Text"), "line 3\nline 4");
    Run("Kaltrin.ScreenLogger.MaxLines = 0");
    EXPECT_EQ(Eval<int>("Kaltrin.ScreenLogger.LineCount"), 1);
    Run("Kaltrin.ScreenLogger.Clear() Kaltrin.ScreenLogger.MaxLines = 50");
}

TEST_F(ApiTest, FilesPackAndUnpackWithinThePersistentFolder) {
    Write(root / "res/save/a.txt", "alpha");
    Write(root / "res/save/sub/b.bin", std::string("\0\1\2", 3));
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.PackFiles('save', 'packs/save.pak')"), 2);
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.UnpackFiles('packs/save.pak', 'restored')"), 2);
    EXPECT_EQ(Read(root / "res/restored/a.txt"), "alpha");
    EXPECT_EQ(Read(root / "res/restored/sub/b.bin"), std::string("\0\1\2", 3));
    // Paths out of the folder, and a pack whose names would leave its target, are refused.
    for (const char* code :
         {"Kaltrin.Utils.PackFiles('save', '../out.pak')", "Kaltrin.Utils.PackFiles('/etc', 'x')",
          "Kaltrin.Utils.UnpackFiles('packs/save.pak', '../x')"})
        EXPECT_NE(Error(code).find("leaves the persistent folder"), std::string::npos) << code;
    std::string evil = "HPAK";
    const std::uint32_t one = 1;
    evil.append(reinterpret_cast<const char*>(&one), 4);
    const std::string name = "../escaped.txt";
    const auto len = static_cast<std::uint16_t>(name.size());
    evil.append(reinterpret_cast<const char*>(&len), 2).append(name);
    const std::uint64_t size = 1;
    evil.append(reinterpret_cast<const char*>(&size), 8).append("x");
    Write(root / "res/evil.pak", evil);
    EXPECT_NE(Error("Kaltrin.Utils.UnpackFiles('evil.pak', 'out')").find("leaves its folder"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(root / "res/escaped.txt"));
    Write(root / "res/cut.pak", evil.substr(0, 12));
    EXPECT_NE(Error("Kaltrin.Utils.UnpackFiles('cut.pak', 'out')").find("cut short"), std::string::npos);
}

}  // namespace
}  // namespace exports
