// The client binary against game scripts that try to outlive a stop request, the time budget or
// the memory budget: each is run as its own process with the sample's development settings and a
// bundle of one hostile entry script, signed with the development key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ExitStatus.h"
#include "app/HotUpdateLayer.h"
#include "app/StopGuard.h"
#include "common/testing/TestFolder.h"
#include "framework/GuardedPrefs.h"
#include "framework/SettingsStore.h"

extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kBegins = "hostile: begins";
constexpr const char* kUnreachedLine = "the program ends on its own with exit status 10: ";

struct Outcome {
    int status = -1;  // the exit status, or -1 when killed by a signal
    std::chrono::milliseconds afterSignal{0};
    long peakKiB = 0;
    std::string log;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the child up to `limit`, then kills it; fills the status and peak memory.
bool Reap(pid_t pid, std::chrono::milliseconds limit, Outcome& out) {
    const auto until = Clock::now() + limit;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            out.peakKiB = usage.ru_maxrss;
            return true;
        }
        if (Clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
}

class ClientStopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = common::testing::TestFolder("hall_stop");
        fs::remove_all(root);
        fs::create_directories(root / "game" / "Scenes");
        fs::create_directories(root / "data");
        fs::create_directories(root / "resources" / "Games" / "devuder");
        std::ofstream(root / "game" / "bundle.manifest") << "lua_main.lua\nScenes/LuaGameScene.scene.json\n";
        std::ofstream(root / "game" / "Scenes" / "LuaGameScene.scene.json")
            << R"({"objects":[{"name":"Table"}]})";
        fs::copy_file(fs::path(HALL_RUN_DIR) / "data" / "hall.settings", root / "data" / "hall.settings");
    }
    void TearDown() override { fs::remove_all(root); }

    // Packs `script` as the game's entry script and sets the settings' extra lines.
    void Game(const std::string& script, const std::string& settings) {
        std::ofstream(root / "game" / "lua_main.lua") << script;
        std::ofstream(root / "data" / "hall.settings", std::ios::app) << "\n" << settings << "\n";
        const fs::path bundle = root / "resources" / "Games" / "devuder" / "game.devuder";
        Outcome packed;
        const pid_t pid = Spawn({HALL_BUNDLE, "pack", (root / "game").string(), bundle.string(),
                                 (fs::path(HALL_DEV_KEYS) / "bundle.key").string()},
                                root / "pack.log");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(Reap(pid, 30s, packed));
        ASSERT_EQ(packed.status, 0) << ReadFile(root / "pack.log");
    }

    // Runs the client; with `signal`, sends it SIGTERM once the script has logged kBegins.
    Outcome Client(bool signal, const std::vector<std::string>& extra = {}) {
        Outcome out;
        std::vector<std::string> args{HALL_CLIENT, "--data-dir", (root / "data").string(), "--resource-dir",
                                      (root / "resources").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const fs::path log = root / "client.log";
        const pid_t pid = Spawn(args, log);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return out;
        if (signal) {
            const auto until = Clock::now() + 60s;
            while (ReadFile(log).find(kBegins) == std::string::npos && Clock::now() < until)
                std::this_thread::sleep_for(10ms);
            // The script is into its code: give it a moment past its first line.
            std::this_thread::sleep_for(200ms);
            ::kill(pid, SIGTERM);
        }
        const auto sent = Clock::now();
        const bool ended = Reap(pid, 30s, out);
        out.afterSignal = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        out.log = ReadFile(log);
        EXPECT_TRUE(ended) << "the client did not end within 30 s; its log:\n" << out.log;
        return out;
    }

    fs::path root;
};

// The entry script: stores an effect volume of 0.25 in the settings store, logs kBegins, then runs
// `code` from the behaviour's Start.
std::string EntryScript(const std::string& code) {
    return "local Game = {}\nfunction Game.Start()\n  Kaltrin.HallLogicApi.EffectVolume = 0.25\n"
           "  Kaltrin.LuaDebug.Log('" +
           std::string(kBegins) + "')\n" + code +
           "\n  Kaltrin.LuaDebug.Log('hostile: went past its code')\nend\nreturn Game\n";
}

// The effect volume in the run's settings store, read as the next run would.
float StoredEffectVolume(const fs::path& root) {
    std::ifstream settings(root / "data" / "hall.settings");
    std::string line, secret;
    const std::string key = "guarded_prefs_secret = ";
    while (std::getline(settings, line))
        if (line.rfind(key, 0) == 0) secret = line.substr(key.size());
    framework::SettingsStore store(root / "resources" / std::string(framework::GuardedPrefs::kFileName),
                                   secret);
    return store.GetFloat(kEffectVolumeKey, 1.0f);
}

struct Hostile {
    const char* name;
    const char* code;
    int status;          // the exit status after SIGTERM
    const char* logged;  // a part of the log
};

const Hostile kOnSignal[] = {
    // Sandboxed out: the script fails and the client ends as asked.
    {"FinalizerLoop",
     "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil "
     "collectgarbage()",
     kExitOk, "attempt to call global 'newproxy'"},
    {"FinalizerOnAHostObject",
     "getmetatable(Kaltrin.Lua.Inst).__gc = function() while true do end end collectgarbage()", kExitOk,
     "attempt to index a nil value"},
    {"CompilerEventHandler", "jit.attach(function() while true do end end, 'trace') for i = 1, 1e6 do end",
     kExitOk, "attempt to call field 'attach'"},
    // No hook reaches a native pattern match: the program ends on its own.
    {"NativePatternMatch", "local s = ('a'):rep(28) s:find(('a*'):rep(28) .. 'b')", kExitStopUnreached,
     kUnreachedLine},
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

class ClientSignalTest : public ClientStopTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(ClientSignalTest, EndsWithinTwoSecondsOfSigterm) {
    const Hostile& h = GetParam();
    ASSERT_NO_FATAL_FAILURE(Game(EntryScript(h.code), "script_time_budget = 60"));
    const Outcome out = Client(true);
    EXPECT_LT(out.afterSignal, 2000ms) << out.log;
    EXPECT_EQ(out.status, h.status) << out.log;
    EXPECT_NE(out.log.find(h.logged), std::string::npos) << out.log;
    EXPECT_EQ(out.log.find("hostile: went past its code"), std::string::npos) << out.log;
    // What the store acknowledged before the stop is on disk, however the program ended.
    EXPECT_EQ(StoredEffectVolume(root), 0.25f);
    if (h.status == kExitStopUnreached) {
        // One line says why.
        const std::size_t at = out.log.find(kUnreachedLine);
        EXPECT_EQ(out.log.find(kUnreachedLine, at + 1), std::string::npos) << out.log;
        EXPECT_NE(out.log.find("after the stop request", at), std::string::npos) << out.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClientSignalTest, ::testing::ValuesIn(kOnSignal),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientStopTest, AFinalizerLoopWithoutASignalEndsWithinItsTimeBudget) {
    // In a call and at quit: the sandbox has no way to make the finalizer, so neither holds the
    // client; it runs its 2 s and quits.
    ASSERT_NO_FATAL_FAILURE(
        Game(EntryScript("keep = newproxy(true) getmetatable(keep).__gc = function() while true do end end"),
             "script_time_budget = 1"));
    const Outcome out = Client(false, {"--fast", "--seconds", "2"});
    EXPECT_EQ(out.status, kExitOk) << out.log;
    EXPECT_LT(out.afterSignal, 10s) << out.log;
    EXPECT_NE(out.log.find("attempt to call global 'newproxy'"), std::string::npos) << out.log;
    EXPECT_NE(out.log.find("LuaDestoryInstance ----003"), std::string::npos) << out.log;
}

TEST_F(ClientStopTest, ANativeCallPastTheTimeBudgetEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Game(EntryScript("local s = ('a'):rep(28) s:find(('a*'):rep(28) .. 'b')"),
                                 "script_time_budget = 0.5"));
    const Outcome out = Client(false);
    EXPECT_EQ(out.status, kExitStopUnreached) << out.log;
    EXPECT_LT(out.afterSignal, 10s) << out.log;
    EXPECT_NE(
        out.log.find(std::string(kUnreachedLine) + "a script call ran 1 s past its time budget of 0.5 s"),
        std::string::npos)
        << out.log;
}

TEST_F(ClientStopTest, PeakMemoryStaysWithinTheMemoryBudget) {
    constexpr long kBudgetMiB = 64;
    // Slack over the budget: the runtime's own bookkeeping and the allocator's rounding.
    constexpr long kSlackMiB = 16;
    // The same client on a script that allocates nothing: what the budget is measured above.
    ASSERT_NO_FATAL_FAILURE(Game(EntryScript(""), "script_memory_budget = 64"));
    const Outcome idle = Client(false, {"--fast", "--seconds", "2"});
    ASSERT_EQ(idle.status, kExitOk) << idle.log;

    // 400 MB of strings with the collector stopped.
    ASSERT_NO_FATAL_FAILURE(
        Game(EntryScript("collectgarbage('stop') local t, n = {}, 0\n"
                         "while n < 400 * 1024 * 1024 do t[#t + 1] = ('x'):rep(65536) .. #t "
                         "n = n + 65536 end"),
             "script_memory_budget = 64"));
    const Outcome grown = Client(false, {"--fast", "--seconds", "2"});
    EXPECT_EQ(grown.status, kExitOk) << grown.log;
    EXPECT_NE(grown.log.find("not enough memory"), std::string::npos) << grown.log;
    EXPECT_EQ(grown.log.find("hostile: went past its code"), std::string::npos) << grown.log;
    // The client carried on to its quit.
    EXPECT_NE(grown.log.find("LuaDestoryInstance ----003"), std::string::npos) << grown.log;
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow of each byte counts as resident";
#endif
    EXPECT_LE(grown.peakKiB, idle.peakKiB + (kBudgetMiB + kSlackMiB) * 1024)
        << "idle " << idle.peakKiB << " KiB, grown " << grown.peakKiB << " KiB";
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The guard on its own: the main thread stuck anywhere (here: asleep) after a stop request, and
// one that quits once the request has set its flag.
TEST(StopGuard, EndsAProgramThatDoesNotEndInTimeAndLeavesOneThatDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
            std::atomic<bool> stop{false};
            StopGuard guard(stop);
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(20s);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kExitStopUnreached),
        "the program ends on its own with exit status 10: the program did not end within 1.5 s of the stop "
        "request");
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EXIT(
        {
            std::atomic<bool> stop{false};
            {
                StopGuard guard(stop);
                ::kill(::getpid(), SIGTERM);
                while (!stop.load()) std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(2s);
            std::fprintf(stderr, "still here");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "still here");
}

}  // namespace
}  // namespace app
