#pragma once
// A host logger for tests: records every call with its operation, text, arguments (as values) and
// error text. Thread-safe.
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/Logger.h"

namespace Ostrel::testing {

struct Call {
    std::string op;
    std::string text;
    std::vector<common::Value> args;
    std::string error;
};

class RecordingLogger : public Ostrel::ILogger {
  public:
    using ILogger::Error;
    using ILogger::Exception;
    using ILogger::Info;
    using ILogger::Verbose;
    using ILogger::Warning;

    void Verbose(std::string_view c, Args a) override { Record("Verbose", c, a, {}); }
    void Info(std::string_view c, Args a) override { Record("Info", c, a, {}); }
    void Warning(std::string_view c, Args a) override { Record("Warning", c, a, {}); }
    void Error(std::string_view c, Args a) override { Record("Error", c, a, {}); }
    void Exception(std::string_view c, const std::exception& e, Args a) override {
        Record("Exception", c, a, e.what());
    }

    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

  private:
    void Record(const char* op, std::string_view c, Args a, std::string error) {
        std::lock_guard lock(mutex_);
        calls_.push_back({op, std::string(c), {a.begin(), a.end()}, std::move(error)});
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace Ostrel::testing
