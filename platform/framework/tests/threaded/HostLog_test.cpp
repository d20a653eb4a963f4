#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "common/Errors.h"
#include "framework/HostLog.h"
#include "framework/LogCapture.h"
#include "framework/ResetForTests.h"

using framework::HostLog;
using framework::LogCapture;
using framework::LogEntry;
using framework::LogLevel;

namespace {

class HostLogTest : public ::testing::Test {
  protected:
    void SetUp() override { framework::ResetForTests(); }
    void TearDown() override { framework::ResetForTests(); }
};

}  // namespace

TEST_F(HostLogTest, CaptureRecordsLevelAndTextInOrder) {
    LogCapture capture;
    HostLog::Info("loadScene progress:0.5");
    HostLog::Warning("careful");
    HostLog::Error("LoadAssetsCoroutine(DevUder) :/p");
    const std::vector<LogEntry> expected{{LogLevel::Info, "loadScene progress:0.5"},
                                         {LogLevel::Warning, "careful"},
                                         {LogLevel::Error, "LoadAssetsCoroutine(DevUder) :/p"}};
    EXPECT_EQ(capture.Entries(), expected);
    EXPECT_EQ(capture.Count(LogLevel::Info, "progress"), 1u);
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "progress"));
}

TEST_F(HostLogTest, ErrorWithExceptionNamesKindAndMessage) {
    LogCapture capture;
    HostLog::Error("OnUnloadGameSceneComplete exp", common::NullReferenceException("gone"));
    HostLog::Error("plain", std::runtime_error("boom"));
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "OnUnloadGameSceneComplete exp\nNullReferenceException: gone");
    EXPECT_EQ(entries[1].text, "plain\nstd::runtime_error: boom");
}

TEST_F(HostLogTest, ThresholdDropsLowerLevels) {
    LogCapture capture;
    HostLog::SetThreshold(LogLevel::Error);
    EXPECT_EQ(HostLog::Threshold(), LogLevel::Error);
    HostLog::Info("dropped");
    HostLog::Warning("dropped");
    HostLog::Error("kept");
    HostLog::SetThreshold(LogLevel::Off);
    HostLog::Error("dropped", std::runtime_error("x"));
    EXPECT_EQ(capture.Entries(), (std::vector<LogEntry>{{LogLevel::Error, "kept"}}));
}

TEST_F(HostLogTest, CaptureSeesOnlyLinesWhileAttached) {
    HostLog::Info("before");
    auto capture = std::make_unique<LogCapture>();
    HostLog::Info("during");
    const auto entries = capture->Entries();
    capture.reset();
    HostLog::Info("after");
    EXPECT_EQ(entries, (std::vector<LogEntry>{{LogLevel::Info, "during"}}));
}

// The tracking client's threads hand their lines to the host logger concurrently.
TEST_F(HostLogTest, AcceptsLinesFromSeveralThreads) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) HostLog::Info("worker line");
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.Count(LogLevel::Info, "worker line"), 400u);
}
