#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "analytics/CommonLogging.h"
#include "analytics/testing/RecordingLogger.h"

namespace {

using Ostrel::EM_LOG_LEVEL;

class AnalyticsLogging : public ::testing::Test {
  protected:
    void SetUp() override { host = std::make_shared<Ostrel::testing::RecordingLogger>(); }
    void TearDown() override { Ostrel::Common::SetLogger(nullptr, EM_LOG_LEVEL::ERROR); }

    // Calls each of the five operations once, in order.
    void CallAll() {
        auto& log = *Ostrel::Common::Log;
        log.Verbose("v");
        log.Info("i");
        log.Warning("w");
        log.Error("e");
        log.Exception("x", std::runtime_error("boom"));
    }
    std::string Ops() const {
        std::string ops;
        // A space follows each name, which is why the expected strings end in one.
        for (const auto& c : host->Calls()) ops += c.op + " ";
        return ops;
    }

    std::shared_ptr<Ostrel::testing::RecordingLogger> host;
};

TEST_F(AnalyticsLogging, ThresholdDecidesWhichOperationsPass) {
    struct Case {
        std::int32_t level;
        const char* ops;
    };
    // Values between the named levels are cast in to pin the edges: an operation passes when its
    // own level is at least the threshold, so Error passes at 30 but not at 31.
    const Case cases[] = {
        {0, "Info Info Warning Error Exception "},  // below VERBOSE: all five, verbose as Info
        {5, "Info Info Warning Error Exception "},
        {10, "Info Warning Error Exception "},
        {20, "Warning Error Exception "},
        {30, "Error Exception "},  // the default
        {31, "Exception "},
        {40, "Exception "},
        {41, ""},
        {60, ""},
    };
    for (const auto& c : cases) {
        // The same recorder serves all cases, so calls from the previous level must go first.
        host->Clear();
        Ostrel::Common::SetLogger(host, static_cast<EM_LOG_LEVEL>(c.level));
        CallAll();
        EXPECT_EQ(Ops(), c.ops) << "level " << c.level;
    }
}

TEST_F(AnalyticsLogging, TextIsTaggedAndArgumentsPassUnapplied) {
    Ostrel::Common::SetLogger(host, EM_LOG_LEVEL::VERBOSE);
    auto& log = *Ostrel::Common::Log;
    log.Info("Send| start");
    log.Verbose("mainID:{0},idSub:{1}", 6, 18);
    // Unbalanced braces would break a formatter, so this text arrives intact only if nobody tries
    // to format it.
    log.Error("braces {{ } {x} stay");
    log.Info("");
    log.Exception("Fail({0}):", std::runtime_error("bad json"), "not json");

    const auto calls = host->Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].op, "Info");
    EXPECT_EQ(calls[0].text, "Ostrel|Send| start");
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[1].op, "Info");
    EXPECT_EQ(calls[1].text, "Ostrel|mainID:{0},idSub:{1}");
    EXPECT_EQ(calls[1].args, (std::vector<common::Value>{6, 18}));
    EXPECT_EQ(calls[2].text, "Ostrel|braces {{ } {x} stay");
    EXPECT_EQ(calls[3].text, "Ostrel|");
    EXPECT_EQ(calls[4].text, "Ostrel|Fail({0}):");
    EXPECT_EQ(calls[4].error, "bad json");
    EXPECT_EQ(calls[4].args, (std::vector<common::Value>{"not json"}));
}

TEST_F(AnalyticsLogging, NoHostLoggerMeansSilence) {
    // never set: the default threshold lets Error through, but nobody receives it
    CallAll();
    Ostrel::Common::SetLogger(host, EM_LOG_LEVEL::VERBOSE);
    Ostrel::Common::Log->Error("one");
    Ostrel::Common::SetLogger(nullptr, EM_LOG_LEVEL::VERBOSE);
    CallAll();
    // The single entry comes from the call made while the host was attached; neither CallAll added
    // anything. The threshold is stored even when the logger is null.
    EXPECT_EQ(Ops(), "Error ");
    EXPECT_EQ(Ostrel::Common::LogLevel.load(), EM_LOG_LEVEL::VERBOSE);
}

TEST_F(AnalyticsLogging, HostErrorsReachTheCaller) {
    struct Throwing : Ostrel::testing::RecordingLogger {
        void Error(std::string_view, Args) override { throw std::logic_error("host down"); }
    };
    Ostrel::Common::SetLogger(std::make_shared<Throwing>(), EM_LOG_LEVEL::ERROR);
    EXPECT_THROW(Ostrel::Common::Log->Error("e"), std::logic_error);
}

}  // namespace
