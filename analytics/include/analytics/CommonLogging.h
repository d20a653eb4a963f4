#pragma once
// The logging fields of the Common facade. Common is a namespace spread over several headers; this
// one holds Log, ThirdLogger, LogLevel and SetLogger.
#include <atomic>
#include <memory>
#include <mutex>

#include "analytics/Logger.h"

namespace Ostrel::Common {

namespace detail {
inline constinit DefaultLogger defaultLogger;

// A shared logger slot that any thread may read while the host replaces it. A plain mutex: the
// library's lock-free-looking atomic shared pointer spins on a bit that thread checkers cannot see.
class LoggerSlot {
  public:
    std::shared_ptr<ILogger> load() const {
        std::lock_guard lock(mutex_);
        return logger_;
    }
    void store(std::shared_ptr<ILogger> logger) {
        std::lock_guard lock(mutex_);
        logger_.swap(logger);
        // the old logger, if this was its last owner, is released after the lock
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<ILogger> logger_;
};
}  // namespace detail

// The logger every part of the client calls; never replaced.
inline ILogger* const Log = &detail::defaultLogger;

// The host's logger, the only receiver of log output; empty until SetLogger. Guarded so that a
// SetLogger racing a log call on another thread neither tears nor frees the logger in use.
inline detail::LoggerSlot ThirdLogger;

// A log call passes when LogLevel is at most the call's own level.
inline std::atomic<EM_LOG_LEVEL> LogLevel{EM_LOG_LEVEL::ERROR};

// Whether a call at level passes the threshold: call sites whose arguments cost something to build
// (a record's text, a parsed reply) ask first.
inline bool Logs(EM_LOG_LEVEL level) {
    return static_cast<std::int32_t>(LogLevel.load(std::memory_order_relaxed)) <=
           static_cast<std::int32_t>(level);
}

// Stores the host's logger and threshold, in that order, unchecked: an empty logger silences the
// client. Tests call it to reset both.
inline void SetLogger(std::shared_ptr<ILogger> logger, EM_LOG_LEVEL level) {
    ThirdLogger.store(std::move(logger));
    LogLevel.store(level);
}

}  // namespace Ostrel::Common
