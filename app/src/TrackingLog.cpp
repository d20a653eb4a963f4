/*
 * Bridges the tracking client's logging to the host logger. Each call has its arguments merged
 * into one line by Apply and goes out at the matching host level, while TrackingLogLevel picks the
 * threshold from the parsed options. The adapter keeps no state of its own.
 */
#include "app/TrackingLog.h"

#include <string>

#include "common/Format.h"
#include "framework/HostLog.h"

namespace app {
namespace {

class HostTrackingLogger final : public Ostrel::ILogger {
  public:
    void Verbose(std::string_view content, Args args) override {
        framework::HostLog::Info(Apply(content, args));
    }
    void Info(std::string_view content, Args args) override {
        framework::HostLog::Info(Apply(content, args));
    }
    void Warning(std::string_view content, Args args) override {
        framework::HostLog::Warning(Apply(content, args));
    }
    void Error(std::string_view content, Args args) override {
        framework::HostLog::Error(Apply(content, args));
    }
    void Exception(std::string_view content, const std::exception& exp, Args args) override {
        framework::HostLog::Error(Apply(content, args), exp);
    }

  private:
    // A text without arguments is written as it stands: its braces are not placeholders. One whose
    // arguments do not fit its placeholders keeps its text and lists the arguments after it.
    static std::string Apply(std::string_view content, Args args) {
        if (args.empty()) return std::string(content);
        try {
            // Falls back when formatting throws, so that a mismatched line is still logged:
            // "mainID:{0},idSub:{1}" with the one argument 6 becomes "mainID:{0},idSub:{1} | 6".
            return common::Format(content, args);
        } catch (const common::FormatException&) {
            std::string line(content);
            for (const common::Value& a : args) line += " | " + a.ToString();
            return line;
        }
    }
};

}  // namespace

std::shared_ptr<Ostrel::ILogger> MakeHostTrackingLogger() {
    return std::make_shared<HostTrackingLogger>();
}

Ostrel::EM_LOG_LEVEL TrackingLogLevel(const Options& options) {
    // The text defaults to "info", so it alone cannot show whether the user asked for it; without
    // this test a plain start would log at INFO.
    if (!options.logLevelGiven) return Ostrel::EM_LOG_LEVEL::EXCEPTION;
    if (options.logLevel == "info") return Ostrel::EM_LOG_LEVEL::INFO;
    if (options.logLevel == "warning") return Ostrel::EM_LOG_LEVEL::WARNING;
    if (options.logLevel == "error") return Ostrel::EM_LOG_LEVEL::ERROR;
    // Reached for "off", the one word left after ParseOptions has checked the level.
    return Ostrel::EM_LOG_LEVEL::NONE;
}

}  // namespace app
