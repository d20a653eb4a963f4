/*
 * Puts two pieces of analytics state under load from several threads: the global logger, swapped
 * while in use, and the cached GB18030 converters. Worker threads report through atomics, and the
 * verdict is checked after they are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "analytics/CommonLogging.h"
#include "analytics/TextUtils.h"

namespace {

using Ostrel::EM_LOG_LEVEL;

// One instance is called by four threads at once, so its counters are atomic.
class CountingLogger : public Ostrel::ILogger {
  public:
    void Verbose(std::string_view, Args) override { ++calls; }
    void Info(std::string_view, Args) override { ++calls; }
    void Warning(std::string_view, Args) override { ++calls; }
    void Error(std::string_view c, Args) override {
        // The logger receives the text with its "Ostrel|" prefix; anything else counts as a
        // damaged call.
        if (c != "Ostrel|tick") bad = true;
        ++calls;
    }
    void Exception(std::string_view, const std::exception&, Args) override { ++calls; }
    std::atomic<int> calls{0};
    std::atomic<bool> bad{false};
};

// The host swaps its logger while the client's threads log: no call is torn, none reaches a freed
// logger, and once the last swap is seen every call lands on the last logger.
TEST(AnalyticsThreads, SetLoggerWhileThreadsLog) {
    auto first = std::make_shared<CountingLogger>();
    auto second = std::make_shared<CountingLogger>();
    Ostrel::Common::SetLogger(first, EM_LOG_LEVEL::ERROR);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) Ostrel::Common::Log->Error("tick", 1, "two");
        });
    }
    // Even rounds install a logger the test keeps no reference to and odd rounds install none, so
    // loggers are released while threads may be inside them.
    for (int i = 0; i < 200; ++i) {
        Ostrel::Common::SetLogger(
            i % 2 == 0 ? std::shared_ptr<Ostrel::ILogger>(std::make_shared<CountingLogger>()) : nullptr,
            EM_LOG_LEVEL::ERROR);
    }
    Ostrel::Common::SetLogger(second, EM_LOG_LEVEL::ERROR);
    first.reset();
    // The wait for 100 further calls shows that the threads have reached the last logger; if none
    // arrived, it would hang rather than fail.
    const int before = second->calls.load();
    while (second->calls.load() < before + 100) std::this_thread::yield();
    stop = true;
    // The threads use stop by reference, so they must end before it does.
    for (auto& th : threads) th.join();
    EXPECT_FALSE(second->bad.load());
    // Keeps later tests in this process from logging into second.
    Ostrel::Common::SetLogger(nullptr, EM_LOG_LEVEL::ERROR);
}

// Each thread converts with its own cached converter.
TEST(AnalyticsThreads, Gb18030ConvertersArePerThread) {
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::int32_t len = 0;
                const auto bytes = Ostrel::Utils::Utf8StringToGBKBytes("\xe4\xb8\xad\xe6\x96\x87", 100, len);
                if (Ostrel::Utils::GBKBytesToUtf8String(bytes) != "\xe4\xb8\xad\xe6\x96\x87") ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
