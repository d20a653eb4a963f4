#pragma once
// A host logger for the wire tests: records every call the client makes (thread-safe), and
// installs itself at the verbose level for the life of the fixture.
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/CommonLogging.h"

namespace wiretest {

struct LoggedCall {
    std::string op;
    std::string text;
    std::vector<std::string> args;  // text forms, taken at the call
    std::string error;
};

class CaptureLogger : public Ostrel::ILogger {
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

    std::vector<LoggedCall> Calls() {
        std::lock_guard lock(m);
        return calls;
    }
    // The calls whose text is the tagged form of `content`.
    std::vector<LoggedCall> With(const std::string& content) {
        std::vector<LoggedCall> found;
        for (auto& c : Calls())
            if (c.text == "Ostrel|" + content) found.push_back(c);
        return found;
    }

  private:
    void Record(const char* op, std::string_view c, Args a, std::string error) {
        LoggedCall call{op, std::string(c), {}, std::move(error)};
        for (const auto& v : a) call.args.push_back(v.IsNil() ? "<nil>" : v.ToString());
        std::lock_guard lock(m);
        calls.push_back(std::move(call));
    }
    std::mutex m;
    std::vector<LoggedCall> calls;
};

struct ScopedCapture {
    std::shared_ptr<CaptureLogger> log = std::make_shared<CaptureLogger>();
    ScopedCapture() { Ostrel::Common::SetLogger(log, Ostrel::EM_LOG_LEVEL::VERBOSE); }
    ~ScopedCapture() { Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::ERROR); }
};

}  // namespace wiretest
