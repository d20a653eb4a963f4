#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/SocketManager.h"
#include "app_tracking/TrackingHost.h"
#include "collector/Collector.h"
#include "common/Errors.h"

namespace {

using app::tracking::TakeTrackingOptions;
using app::tracking::TrackingHost;
using namespace std::chrono_literals;

// Mixes both spellings, "--name value" and "--name=value", with foreign options. "--seconds" is
// not a tracking option, so its "3" must survive as an ordinary argument.
TEST(TrackingOptions, TakesItsOwnAndLeavesTheRest) {
    std::vector<std::string> args = {"--fast",
                                     "--tracking-host",
                                     "localhost",
                                     "--seconds",
                                     "3",
                                     "--tracking-port=9191",
                                     "--channel",
                                     "12",
                                     "--platform",
                                     "Android",
                                     "--uid",
                                     "-4",
                                     "--machine-number",
                                     "M-1",
                                     "--client-version",
                                     "2.0"};
    const auto o = TakeTrackingOptions(args);
    EXPECT_EQ(args, (std::vector<std::string>{"--fast", "--seconds", "3"}));
    EXPECT_EQ(o.host, "localhost");
    EXPECT_EQ(o.port, 9191);
    EXPECT_EQ(o.channel, 12);
    // "Android" is at index 1 in the list of platform names.
    EXPECT_EQ(o.platform, 1);
    EXPECT_EQ(o.uid, -4);
    EXPECT_EQ(o.machineNumber, "M-1");
    EXPECT_EQ(o.clientVersion, "2.0");

    std::vector<std::string> none = {"--fast"};
    const auto d = TakeTrackingOptions(none);
    EXPECT_EQ(d.host, "127.0.0.1");
    EXPECT_EQ(d.port, 9090);
    // The value depends on the machine, so the test asks just for some text; the default is
    // "headless" even when no host name can be read.
    EXPECT_FALSE(d.machineNumber.empty());
    EXPECT_EQ(none, std::vector<std::string>{"--fast"});
}

// The port cases sit just outside the range 1 to 65535, and "1.5" is a number with text left over.
// "Windows" is neither a platform name nor a number, and "--ip" stands last with no value after
// it.
TEST(TrackingOptions, BadValuesNameTheOption) {
    const std::vector<std::vector<std::string>> bad = {
        {"--tracking-port", "0"}, {"--tracking-port", "65536"},
        {"--tracking-port", "x"}, {"--channel", "70000"},
        {"--uid", "1.5"},         {"--platform", "Windows"},
        {"--tracking-host", ""},  {"--ip"},
    };
    // Each list is copied because the parser takes a list it may change.
    for (auto args : bad) {
        try {
            TakeTrackingOptions(args);
            ADD_FAILURE() << "accepted " << args[0];
        } catch (const common::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(args[0]), std::string::npos) << e.what();
        }
    }
}

// Keeps the text of each line and drops its arguments. Lines come from other threads while the
// test reads, so both sides take the mutex.
class HostLogger : public Ostrel::ILogger {
  public:
    using ILogger::Exception;
    using ILogger::Info;
    void Verbose(std::string_view c, Args) override { Add(c); }
    void Info(std::string_view c, Args) override { Add(c); }
    void Warning(std::string_view c, Args) override { Add(c); }
    void Error(std::string_view c, Args) override { Add(c); }
    void Exception(std::string_view c, const std::exception&, Args) override { Add(c); }
    // Returns a copy, which the caller can search without the lock while more lines arrive.
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_);
        return lines_;
    }

  private:
    void Add(std::string_view c) {
        std::lock_guard lock(m_);
        lines_.emplace_back(c);
    }
    std::mutex m_;
    std::vector<std::string> lines_;
};

// The program's start and quit against the loopback collector: the launch record with event id
// 1001 and the device fields arrives once, a tracked action follows, and after quit the program's
// logger hears nothing more.
TEST(TrackingHost, RunsTheCallingOrderAgainstTheCollector) {
    Ostrel::SocketManager::ResetForTests();
    std::mutex linesMutex;
    std::vector<std::string> printed;
    // The callback uses linesMutex and printed, which are declared before the server and so
    // outlive it.
    collector::Collector server(collector::Options{}, [&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        printed.push_back(line);
    });
    server.Start();
    server.RunInBackground();

    std::vector<std::string> args = {"--tracking-port",  std::to_string(server.Port()),
                                     "--machine-number", "M-42",
                                     "--device-model",   "Bench"};
    auto logger = std::make_shared<HostLogger>();
    {
        // The level is lowered to INFO because the default, EXCEPTION, would keep out the line
        // about the close that is looked for below.
        TrackingHost host(TakeTrackingOptions(args), logger, Ostrel::EM_LOG_LEVEL::INFO);
        host.Start();
        // Its arrival shows that the connection is up; a record tracked while it is down would be
        // lost. If this assertion fails, the host's destructor does the quitting.
        ASSERT_TRUE(server.WaitForRecords(1, 3000ms));
        host.Track("2001", "opened the settings");
        // Waits for the second record before Quit, so that the close cannot overtake it.
        ASSERT_TRUE(server.WaitForRecords(2, 3000ms));
        host.Quit();
    }
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, "launch");
    EXPECT_EQ(records[0].eventId, "1001");
    EXPECT_EQ(records[0].mac, "M-42");
    EXPECT_EQ(records[0].deviceModel, "Bench");
    EXPECT_EQ(records[1].eventId, "2001");
    EXPECT_EQ(records[1].extra, "opened the settings");
    {
        std::lock_guard lock(linesMutex);
        bool launchLine = false;
        // rfind with position 0 matches at the start alone, so the line may go on with further
        // fields.
        for (const auto& l : printed)
            launchLine |= l.rfind("collector: launch eventId=1001 machine=M-42", 0) == 0;
        EXPECT_TRUE(launchLine);
    }
    const auto heard = logger->Lines();
    // The line about the close was heard, so the logger was still attached while the manager
    // closed.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "Ostrel|全部关闭"), heard.end());
    // The reset comes after the lines were copied into heard; a line logged during it would make
    // the counts differ.
    Ostrel::SocketManager::ResetForTests();
    EXPECT_EQ(logger->Lines().size(), heard.size()) << "the program's logger is detached at quit";
    server.Stop();
}

// A logger that holds every tracking call until the test lets it go (or five seconds pass, which
// it remembers).
class HoldingLogger : public HostLogger {
  public:
    using ILogger::Info;
    void Info(std::string_view c, Args a) override {
        {
            std::unique_lock lock(m_);
            // wait_for returns the condition's value, false when five seconds pass without a
            // release. The |= keeps one timeout on record even if later lines pass at once.
            heldBack_ |= !go_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        }
        HostLogger::Info(c, a);
    }
    void Release() {
        {
            std::lock_guard lock(m_);
            // Stays true, so lines logged after the release do not wait.
            released_ = true;
        }
        go_.notify_all();
    }
    bool TimedOut() {
        std::lock_guard lock(m_);
        return heldBack_;
    }

  private:
    std::mutex m_;
    std::condition_variable go_;
    bool released_ = false;
    bool heldBack_ = false;
};

// Start, Track and Quit come from the frame loop: none of them waits on a tracking call, which
// run on the host's own thread in the order asked.
TEST(TrackingHost, TheCallerNeverWaitsOnTrackingCalls) {
    // If Start ran the connect on this thread, the logger would hold it before Release could be
    // reached, and the five seconds would run out. TimedOut tells the two cases apart without
    // measuring time.
    Ostrel::SocketManager::ResetForTests();
    collector::Collector server(collector::Options{}, [](const std::string&) {});
    server.Start();
    server.RunInBackground();
    std::vector<std::string> args = {"--tracking-port", std::to_string(server.Port())};
    auto logger = std::make_shared<HoldingLogger>();
    {
        TrackingHost host(TakeTrackingOptions(args), logger, Ostrel::EM_LOG_LEVEL::INFO);
        host.Start();  // the connect's first line is held in the logger
        // Asked without waiting for the launch record: the queue alone has to keep it behind the
        // connect and the launch.
        host.Track("2002", "after the launch");
        logger->Release();
        ASSERT_TRUE(server.WaitForRecords(2, 3000ms));
        host.Quit();
    }
    EXPECT_FALSE(logger->TimedOut()) << "a call waited on the caller's thread";
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 2u);
    // Arrival order stands for calling order: the launch was queued first, so it must be the first
    // record.
    EXPECT_EQ(records[0].eventId, "1001");
    EXPECT_EQ(records[1].eventId, "2002");
    Ostrel::SocketManager::ResetForTests();
    server.Stop();
}

// A logger that holds the host's thread in the launch call's last line until the test lets it go
// (or ten seconds pass), and tells when it holds it.
class LaunchHoldingLogger : public HostLogger {
  public:
    using ILogger::Info;
    void Info(std::string_view c, Args a) override {
        if (c.find("LaunchBurying|SendLaunchInfoSuccess") != std::string_view::npos) {
            std::unique_lock lock(m_);
            held_ = true;
            cv_.notify_all();
            cv_.wait_for(lock, 10s, [this] { return released_; });
        }
        HostLogger::Info(c, a);
    }
    void Warning(std::string_view c, Args a) override {
        HostLogger::Warning(c, a);
        { std::lock_guard lock(m_); }  // a waiter is either before its test or waiting
        cv_.notify_all();
    }
    bool WaitHeld() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, 5s, [this] { return held_; });
    }
    bool WaitForLine(const std::string& line) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, 5s, [&] {
            const auto l = Lines();
            return std::find(l.begin(), l.end(), line) != l.end();
        });
    }
    void Release() {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false;
    bool released_ = false;
};

// Quit does not run what is still queued (each call takes a send pause or more): it drops it, says
// how many on the program's logger, and ends within the close's bound once the call under way is
// done.
TEST(TrackingHost, QuitDropsTheQueuedCallsAndSaysHowMany) {
    Ostrel::SocketManager::ResetForTests();
    collector::Collector server(collector::Options{}, [](const std::string&) {});
    server.Start();
    server.RunInBackground();
    std::vector<std::string> args = {"--tracking-port", std::to_string(server.Port())};
    auto logger = std::make_shared<LaunchHoldingLogger>();
    constexpr auto kCloseWait = 500ms;
    {
        TrackingHost host(TakeTrackingOptions(args), logger, Ostrel::EM_LOG_LEVEL::INFO);
        host.Start();
        ASSERT_TRUE(logger->WaitHeld());  // the host's thread is in the launch call
        for (int i = 0; i < 300; ++i) host.Track("2003", "queued " + std::to_string(i));
        std::atomic<bool> quitDone{false};
        std::chrono::steady_clock::time_point quitEnd;
        std::thread quitter([&] {
            host.Quit(kCloseWait);
            quitEnd = std::chrono::steady_clock::now();
            quitDone = true;
        });
        const bool said = logger->WaitForLine("tracking: quit dropped 300 queued calls");
        const auto released = std::chrono::steady_clock::now();
        logger->Release();
        quitter.join();
        ASSERT_TRUE(said);
        // The close's bound, and room for the launch call's end and a slow machine; running the
        // 300 calls would take seconds.
        EXPECT_LT(quitEnd - released, kCloseWait + 1500ms);
    }
    for (const auto& r : server.Records()) EXPECT_NE(r.eventId, "2003") << "a dropped call ran";
    Ostrel::SocketManager::ResetForTests();
    server.Stop();
}

}  // namespace
