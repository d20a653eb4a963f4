#pragma once
// The host framework's logger: every layer above the engine writes its info and error lines here,
// and the engine's own logs are forwarded here once InstallEngineLogSink() has run.
#include <exception>
#include <string>
#include <string_view>

namespace framework {

// Ordered by severity; a line passes when its level is at least the threshold.
enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

const char* LogLevelName(LogLevel level) noexcept;

class HostLog {
  public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    // The error's kind and message follow the text on the next line.
    static void Error(std::string_view text, const std::exception& error);

    // Lines below the threshold are dropped before they reach any sink. Default: Info.
    static void SetThreshold(LogLevel level);
    static LogLevel Threshold();

    // "NullReferenceException: <message>" for the named kinds, "<type>: <message>" otherwise.
    static std::string DescribeException(const std::exception& error);

    // Back to the defaults (threshold Info); captures stay attached.
    static void Reset();
};

}  // namespace framework
