#include "analytics/Logger.h"

#include "analytics/CommonLogging.h"
#include "common/Format.h"

namespace Ostrel {
namespace {

// Steps 1 to 3 of every operation: the threshold, the host logger, the tagged text.
std::shared_ptr<ILogger> Passing(EM_LOG_LEVEL level) {
    if (static_cast<std::int32_t>(Common::LogLevel.load(std::memory_order_relaxed)) >
        static_cast<std::int32_t>(level)) {
        return nullptr;
    }
    return Common::ThirdLogger.load();
}

}  // namespace

// content rides in as the tag's only argument, so braces inside it stay as they are
std::string DefaultLogger::Tagged(std::string_view content) const {
    return common::Format(TAG, content);
}

void DefaultLogger::Verbose(std::string_view content, Args args) {
    if (auto host = Passing(EM_LOG_LEVEL::VERBOSE)) host->Info(Tagged(content), args);
}

void DefaultLogger::Info(std::string_view content, Args args) {
    if (auto host = Passing(EM_LOG_LEVEL::INFO)) host->Info(Tagged(content), args);
}

void DefaultLogger::Warning(std::string_view content, Args args) {
    if (auto host = Passing(EM_LOG_LEVEL::WARNING)) host->Warning(Tagged(content), args);
}

void DefaultLogger::Error(std::string_view content, Args args) {
    if (auto host = Passing(EM_LOG_LEVEL::ERROR)) host->Error(Tagged(content), args);
}

void DefaultLogger::Exception(std::string_view content, const std::exception& exp, Args args) {
    if (auto host = Passing(EM_LOG_LEVEL::EXCEPTION)) host->Exception(Tagged(content), exp, args);
}

}  // namespace Ostrel
