#pragma once
// A fresh socket manager with shortened durations against an in-process loopback collector; every
// test ends with no thread and no descriptor left behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/CommonFacade.h"
#include "analytics/MsgPktManager.h"
#include "analytics/SocketManager.h"
#include "analytics/testing/WireLogCapture.h"
#include "collector/Collector.h"

namespace Ostrel::testing {

using namespace std::chrono_literals;

inline size_t CountEntries(const char* dir) {
    size_t n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}
inline size_t OpenFds() {
    return CountEntries("/proc/self/fd");
}
inline size_t Threads() {
    return CountEntries("/proc/self/task");
}

// Polls pred until it holds or the bound passes.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = 10000ms) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline Ostrel::SocketTimings FastTimings() {
    Ostrel::SocketTimings t;
    t.sendPause = 5ms;
    t.cycle = 2ms;
    t.closeDelay = 20ms;
    t.connectTimeout = 2000ms;
    t.sendTimeout = 1000ms;
    t.closeWait = 500ms;
    return t;
}

class TrackingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ostrel::SocketManager::ResetForTests();
        Ostrel::SocketManager::SetTimings(FastTimings());
        Ostrel::Common::LaunchInfo.Clear();
        Ostrel::MsgPktManager::Singleton().ClearAll();
        // a sanitizer's runtime starts a helper thread with the process's first thread; not ours
        std::thread([] {}).join();
        fdsBefore_ = OpenFds();
        threadsBefore_ = Threads();
    }

    void TearDown() override {
        Ostrel::SocketManager::ResetForTests();
        servers_.clear();
        Ostrel::SocketManager::SetTimings(Ostrel::SocketTimings{});
        EXPECT_TRUE(WaitUntil([&] { return Threads() == threadsBefore_; }, 5000ms)) << "threads left running";
        EXPECT_EQ(OpenFds(), fdsBefore_) << "descriptors leaked";
    }

    collector::Collector& StartCollector(collector::Mode mode = collector::Mode::Normal, int chunk = 1) {
        collector::Options options;
        options.mode = mode;
        options.chunk = chunk;
        auto server = std::make_unique<collector::Collector>(options, [this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        });
        server->Start();
        server->RunInBackground();
        servers_.push_back(std::move(server));
        return *servers_.back();
    }

    std::vector<std::string> Lines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }

    static Ostrel::SocketManager& Manager() { return *Ostrel::SocketManager::Instance(); }
    // Connects to server and waits for the connection to come up.
    static bool ConnectTo(const collector::Collector& server) {
        return Manager().Connect("127.0.0.1", server.Port()) &&
               WaitUntil([] { return Manager().IsConnected(); });
    }

    static void Launch(std::string_view eventId = "1001") {
        Ostrel::Common::LaunchBurying(eventId, "M-7", 7, "Pixel 8", "Android 14", 42, 1, "10.0.0.2", "1.2.3",
                                      "");
    }
    static void Event(std::string_view eventId, std::string_view extra = "") {
        Ostrel::Common::Burying(eventId, "M-7", 7, "Pixel 8", "Android 14", 42, 1, "10.0.0.2", "1.2.3",
                                extra);
    }

    size_t Logged(const std::string& content) { return capture_.log->With(content).size(); }
    bool WaitLogged(const std::string& content, size_t count = 1, std::chrono::milliseconds bound = 10000ms) {
        return WaitUntil([&] { return Logged(content) >= count; }, bound);
    }
    static size_t CountKind(const collector::Collector& c, const std::string& kind) {
        size_t n = 0;
        for (const auto& r : c.Records()) n += r.kind == kind ? 1 : 0;
        return n;
    }

    Ostrel::testing::ScopedCapture capture_;

  private:
    size_t fdsBefore_ = 0;
    size_t threadsBefore_ = 0;
    std::vector<std::unique_ptr<collector::Collector>> servers_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

}  // namespace Ostrel::testing
