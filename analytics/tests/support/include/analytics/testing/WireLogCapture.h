#pragma once
// The recording host logger, installed at the verbose level for the life of a fixture, with a
// lookup of the calls by their untagged text and the arguments in their text forms.
#include <memory>
#include <string>
#include <vector>

#include "analytics/CommonLogging.h"
#include "analytics/testing/RecordingLogger.h"

namespace Ostrel::testing {

struct LoggedCall {
    std::string op;
    std::string text;
    std::vector<std::string> args;  // "<nil>" for nothing
    std::string error;
};

class CaptureLogger : public Ostrel::testing::RecordingLogger {
  public:
    // The calls whose text is the tagged form of `content`.
    std::vector<LoggedCall> With(const std::string& content) const {
        std::vector<LoggedCall> found;
        for (const auto& c : Calls()) {
            if (c.text != "Ostrel|" + content) continue;
            LoggedCall call{c.op, c.text, {}, c.error};
            for (const auto& v : c.args) call.args.push_back(v.IsNil() ? "<nil>" : v.ToString());
            found.push_back(std::move(call));
        }
        return found;
    }
};

struct ScopedCapture {
    std::shared_ptr<CaptureLogger> log = std::make_shared<CaptureLogger>();
    ScopedCapture() { Ostrel::Common::SetLogger(log, Ostrel::EM_LOG_LEVEL::VERBOSE); }
    ~ScopedCapture() { Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::ERROR); }
};

}  // namespace Ostrel::testing
