#pragma once
// The logging fields of the Common facade. Common is a namespace spread over several headers; this
// one holds Log, ThirdLogger, LogLevel and SetLogger.
#include <atomic>
#include <memory>

#include "analytics/Logger.h"

namespace Ostrel::Common {

namespace detail {
inline constinit DefaultLogger defaultLogger;
}

// The logger every part of the client calls; never replaced.
inline ILogger* const Log = &detail::defaultLogger;

// The host's logger, the only receiver of log output; empty until SetLogger. Atomic so that a
// SetLogger racing a log call on another thread neither tears nor frees the logger in use.
inline std::atomic<std::shared_ptr<ILogger>> ThirdLogger;

// A log call passes when LogLevel is at most the call's own level.
inline std::atomic<EM_LOG_LEVEL> LogLevel{EM_LOG_LEVEL::ERROR};

// Stores the host's logger and threshold, in that order, unchecked: an empty logger silences the
// client. Tests call it to reset both.
inline void SetLogger(std::shared_ptr<ILogger> logger, EM_LOG_LEVEL level) {
    ThirdLogger.store(std::move(logger));
    LogLevel.store(level);
}

}  // namespace Ostrel::Common
