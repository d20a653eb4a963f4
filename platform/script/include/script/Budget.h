#pragma once
// How long one script call may run. A call from native code into the state that runs past the
// time budget (or that is running when the program is asked to stop) is stopped with a script
// error, raised at the script's current line, and the state stays usable. One watchdog thread for
// the whole process (started with the first state and kept, asleep while no state is alive)
// watches every state's outermost call; it interrupts interpreted code through a count hook and
// compiled loops through the JIT's profiler checks, which the state keeps running for that.
//
// A call that the watchdog has stopped but that does not come back within kStopGrace (it is held
// in native code, such as a long pattern match, or in code that the runtime runs with its hooks
// off) is out of reach of the state: the watchdog then calls the program's unreached handler, as
// it does when closing a state runs past the time budget.
//
// Scripts also get a memory budget: inside a script call, an allocation that would take the
// state's memory past it fails with the runtime's "not enough memory" script error.
#include <chrono>
#include <cstddef>

namespace script {

inline constexpr std::chrono::milliseconds kDefaultTimeBudget{5000};
inline constexpr std::chrono::milliseconds kStopGrace{1000};
inline constexpr std::size_t kDefaultMemoryBudget = std::size_t{512} << 20;

// The budget of every state's calls, from their next call on; zero or less: no budget. The
// program sets it from its settings (see docs/script.md).
void SetTimeBudget(std::chrono::milliseconds budget);
std::chrono::milliseconds TimeBudget();

// Asks every running script call to stop. Async-signal-safe: a signal handler may call it.
void RequestStop();
bool StopRequested();
// Withdraws a stop request (tests).
void ClearStopRequest();

// Called on the watchdog's thread, with none of its locks held, at most once a call or close,
// when a stopped call has not returned within kStopGrace of its stop, or when closing a state
// (whose finalizers run with the hooks off) has run past the time budget or kStopGrace past a stop
// request. `why` says which, in a sentence without a final stop. The client's handler ends the
// process; without a handler the call or the close goes on.
using UnreachedHandler = void (*)(const char* why);
void SetUnreachedHandler(UnreachedHandler handler);

// The memory budget of each state, in bytes of what its runtime holds (garbage included): zero:
// none. Checked at each allocation inside a script call; allocations made by native code between
// calls always succeed, so that no push outside a protected call can fail. The program sets it
// from its settings (see docs/script.md).
void SetMemoryBudget(std::size_t bytes);
std::size_t MemoryBudget();

}  // namespace script
