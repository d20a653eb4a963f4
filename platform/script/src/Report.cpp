#include <cstdio>
#include <mutex>
#include <utility>

#include "script/Bridge.h"

namespace script {

namespace {
// The reporter runs under the lock, so that one being replaced is never called afterwards;
// recursive, so that a reporter may run script callbacks that fail in turn.
struct ReportState {
    std::recursive_mutex mutex;
    ErrorReporter reporter;
};
ReportState& State() {
    static ReportState s;
    return s;
}
}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    std::lock_guard lock(State().mutex);
    return std::exchange(State().reporter, std::move(reporter));
}

void ReportCallbackError(const std::exception& error) {
    std::lock_guard lock(State().mutex);
    if (State().reporter)
        State().reporter(error);
    else
        std::fprintf(stderr, "script callback failed: %s\n", error.what());
}

}  // namespace script
