#pragma once
// Running code whose errors must not leave the caller: a frame hook, an event subscriber, a
// callback, a routine's step. What it throws goes to a report and the caller goes on.
#include <exception>

namespace common {

// Runs `work`; what it throws is handed to `report` (the std::exception, or nullptr for anything
// else) and does not leave this call.
template <class Work, class Report>
void RunReporting(Work&& work, Report&& report) {
    try {
        work();
    } catch (const std::exception& e) {
        report(&e);
    } catch (...) {
        report(nullptr);
    }
}

}  // namespace common
