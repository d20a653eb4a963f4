// The client binary as its callers meet it: what it says on its command line's errors and on a
// boot that fails, and the status it ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ExitStatus.h"
#include "common/testing/TestFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Ended {
    int status = -1;  // the exit status; -1 when killed
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the client in `cwd` with `args`. A client that has not ended after a minute is killed: a
// boot failure must end it on its own long before.
Ended RunClient(const fs::path& cwd, const std::vector<std::string>& args) {
    const fs::path out = cwd / "client.out";
    const fs::path err = cwd / "client.err";
    std::vector<std::string> all{HALL_CLIENT};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Ended ended;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
    ended.out = ReadAll(out);
    ended.err = ReadAll(err);
    return ended;
}

// The lines of `text` that the client itself wrote (not the log's).
std::vector<std::string> ClientLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("hall_client")) lines.push_back(line);
    return lines;
}

class ClientBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = common::testing::TestFolder("hall_client");
        Fresh();
    }
    void TearDown() override { fs::remove_all(root); }

    // A fresh copy of the packed sample game and its development settings.
    void Fresh() {
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::copy(fs::path(HALL_RUN_DIR) / "resources", root / "resources", fs::copy_options::recursive);
        fs::copy(fs::path(HALL_RUN_DIR) / "data" / "hall.settings", Settings());
    }
    fs::path Settings() const { return root / "data" / "hall.settings"; }
    fs::path Bundle() const { return root / "resources" / "Games" / "devuder" / "game.devuder"; }
    std::string SettingsWithout(const std::string& key) const {
        std::istringstream in(ReadAll(Settings()));
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with(key)) kept += line + "\n";
        return kept;
    }
    void WriteSettings(const std::string& text) const { std::ofstream(Settings(), std::ios::trunc) << text; }
    // An unsigned bundle of these entries in the game's place, loaded with the development option.
    std::vector<std::string> Unsigned(const std::vector<std::pair<std::string, std::string>>& entries) {
        fs::remove(Bundle());
        fs::remove(Bundle().string() + ".sig");
        int error = 0;
        zip_t* z = zip_open(Bundle().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(z, nullptr);
        for (const auto& [name, text] : entries)
            zip_file_add(z, name.c_str(), zip_source_buffer(z, text.data(), text.size(), 0),
                         ZIP_FL_ENC_UTF_8);
        EXPECT_EQ(zip_close(z), 0);
        WriteSettings(SettingsWithout("bundle_public_key"));
        return {"--allow-unsigned-bundles"};
    }
    std::vector<std::string> Args(const std::vector<std::string>& more) const {
        std::vector<std::string> args{"--fast", "--data-dir", (root / "data").string(), "--resource-dir",
                                      (root / "resources").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    fs::path root;
};

// Every way the boot can fail to reach the entry script's start ends the client on its own (no
// --seconds) with the cause's status and one line that names it; a good boot ends 0 without one.
TEST_F(ClientBinaryTest, ABootThatCannotStartTheGameSaysWhyAndEndsWithItsStatus) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> arrange;
        int status;
        std::string line;  // the start of the client's one line
    };
    const std::string failed = "hall_client: the game did not start: ";
    const Case cases[] = {
        {"a good boot",
         [] {
             return std::vector<std::string>{"--seconds", "3"};
         },
         kExitOk, ""},
        {"no bundle",
         [&] {
             fs::remove(Bundle());
             return std::vector<std::string>{};
         },
         kExitBundleMissing, failed + "its bundle is missing: cannot open bundle file: " + Bundle().string()},
        {"no key",
         [&] {
             WriteSettings(SettingsWithout("bundle_public_key"));
             return std::vector<std::string>{};
         },
         kExitBundleKey, failed + "no usable bundle key: no bundle public key is configured"},
        {"a malformed key",
         [&] {
             WriteSettings(SettingsWithout("bundle_public_key") + "bundle_public_key = 12ab\n");
             return std::vector<std::string>{};
         },
         kExitBundleKey, failed + "no usable bundle key: the bundle public key"},
        {"an oversized bundle",
         [&] {
             WriteSettings(ReadAll(Settings()) + "bundle_max_bytes = 1000\n");
             return std::vector<std::string>{};
         },
         kExitBundleRefused, failed + "its bundle was refused: cannot open bundle file: "},
        {"a tampered bundle",
         [&] {
             std::fstream f(Bundle(), std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(10);
             f.put('\x7f');
             return std::vector<std::string>{};
         },
         kExitBundleRefused,
         failed + "its bundle was refused: bundle '" + Bundle().string() +
             "' refused: the bundle's signature does not match"},
        {"garbage for a bundle",
         [&] {
             auto args = Unsigned({});
             std::ofstream(Bundle(), std::ios::trunc) << "no zip archive at all";
             return args;
         },
         kExitBundleRefused, failed + "its bundle was refused: "},
        {"a scene missing from the bundle",
         [&] {
             return Unsigned({{"lua_main.lua", "return { Start = function() end }"}});
         },
         kExitSceneFailed, failed + "its scene did not load: "},
        {"an entry script that does not compile",
         [&] {
             return Unsigned({{"lua_main.lua", "return { Start = function() end"},
                              {"Scenes/LuaGameScene.scene.json", R"({"objects":[]})"}});
         },
         kExitEntryFailed, failed + "its entry script failed: "},
        {"an entry script that returns no table",
         [&] {
             return Unsigned(
                 {{"lua_main.lua", "local x = 1"}, {"Scenes/LuaGameScene.scene.json", R"({"objects":[]})"}});
         },
         kExitEntryFailed, failed + "its entry script failed: the entry script lua_main returned no table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const Ended ended = RunClient(root, Args(c.arrange()));
        EXPECT_EQ(ended.status, c.status);
        const std::vector<std::string> lines = ClientLines(ended.err);
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << ended.err;
            EXPECT_NE(ended.err.find("DevUder started"), std::string::npos) << ended.err;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << ended.err;
        EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
        EXPECT_EQ(ended.err.find("DevUder started"), std::string::npos);
        // The client's line comes last, after what the boot logged.
        EXPECT_TRUE(ended.err.ends_with(lines[0] + "\n")) << ended.err;
    }
}

// The settings file is read as a downloaded file is: a FIFO does not block the start, a device
// is not read without end.
TEST_F(ClientBinaryTest, ASettingsFileThatIsNoRegularFileIsRefused) {
    const fs::path fifo = root / "settings.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& file : {fifo, fs::path("/dev/zero")}) {
        const Ended ended = RunClient(root, Args({"--settings", file.string()}));
        EXPECT_EQ(ended.status, kExitSettings) << file;
        EXPECT_EQ(ClientLines(ended.err),
                  std::vector<std::string>{"hall_client: cannot read the settings file: " + file.string() +
                                           " is not a regular file"});
    }
}

// The command line: both forms of a value, each refusal in one line with status 2, --version.
TEST_F(ClientBinaryTest, TheCommandLineIsCheckedAsItIsRead) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;  // the whole of stdout for a success, the one line on stderr for a refusal
    };
    const std::string seconds = "hall_client: --seconds takes a finite number of seconds, not ";
    const std::string key =
        "hall_client: --bundle-public-key takes an Ed25519 public key of 64 hexadecimal digits";
    const Case cases[] = {
        {{"--version"}, kExitOk, "hall_client " HALL_VERSION "\n"},
        {Args({"--seconds=0", "--log-level=off", "--platform=Android", "--settings=" + Settings().string()}),
         kExitOk, ""},
        {{"--version=2"}, kExitUsage, "hall_client: --version takes no value"},
        {{"--log-level=loud"},
         kExitUsage,
         "hall_client: --log-level takes info, warning, error or off, not \"loud\""},
        {{"--what"}, kExitUsage, "hall_client: unknown option \"--what\" (see --help)"},
        {{"--what=1"}, kExitUsage, "hall_client: unknown option \"--what\" (see --help)"},
        {{"--platform", "Windows"},
         kExitUsage,
         "hall_client: --platform takes Other, Android, Iphone, HarmonyOS or a number, not \"Windows\""},
        {{"--bundle-public-key", "12ab"}, kExitUsage, key},
        {{"--bundle-public-key=" + std::string(64, 'g')}, kExitUsage, key},
        {{"--seconds", "inf"}, kExitUsage, seconds + "\"inf\""},
        {{"--seconds=1e400"}, kExitUsage, seconds + "\"1e400\""},
        {{"--seconds", "nan"}, kExitUsage, seconds + "\"nan\""},
        {{"--seconds", "-1"}, kExitUsage, seconds + "\"-1\""},
        {{"--seconds"}, kExitUsage, "hall_client: --seconds needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Ended ended = RunClient(root, c.args);
        EXPECT_EQ(ended.status, c.status);
        if (c.status == kExitOk) {
            EXPECT_EQ(ended.out, c.said);
            EXPECT_EQ(ended.err, "");
        } else {
            EXPECT_EQ(ended.err, c.said + "\n");
        }
    }
}

}  // namespace
}  // namespace app
