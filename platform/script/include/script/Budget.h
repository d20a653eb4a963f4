#pragma once
// How long one script call may run. A call from native code into the state that runs past the
// time budget (or that is running when the program is asked to stop) is stopped with a script
// error, raised at the script's current line, and the state stays usable. A watchdog thread of
// each state watches the outermost call; it interrupts interpreted code through a count hook and
// compiled loops through the JIT's profiler checks, which the state keeps running for that.
#include <chrono>

namespace script {

inline constexpr std::chrono::milliseconds kDefaultTimeBudget{5000};

// The budget of every state's calls, from their next call on; zero or less: no budget. The
// program sets it from its settings (see docs/script.md).
void SetTimeBudget(std::chrono::milliseconds budget);
std::chrono::milliseconds TimeBudget();

// Asks every running script call to stop. Async-signal-safe: a signal handler may call it.
void RequestStop();
bool StopRequested();
// Withdraws a stop request (tests).
void ClearStopRequest();

}  // namespace script
