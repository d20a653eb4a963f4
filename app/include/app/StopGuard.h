#pragma once
// Takes the client's stop requests (SIGINT, SIGTERM) and makes each end the client within 2 s
// whatever its main thread is doing. A request sets the frame loop's stop flag and stops a running
// script call (script/Budget.h); when the program has not ended kGrace after it (a script held in
// native code or in code that runs with the runtime's hooks off, or a quit that hangs), the guard
// ends it on its own: one error line saying why, then exit status kExitStopUnreached. The script
// layer's watchdog ends it the same way when a stopped call, or the closing of a state, cannot be
// reached.
//
// The signals are taken on the guard's own thread (signalfd), not in a handler: the main thread may
// be anywhere, native code that never returns to a point where a deferred handler would run among
// it. They are blocked in the thread that makes the guard, and so in every thread started after it:
// make it before any other thread. They stay blocked once the guard is gone (the program is ending).
//
// What the settings store has acknowledged is on disk already: it commits each write durably
// before the write returns, so ending the process loses no acknowledged value. The guard never
// touches the store (the main thread's), nor anything else the main thread may hold.
#include <atomic>
#include <chrono>
#include <thread>

#include "common/Files.h"

namespace app {

class StopGuard {
  public:
    static constexpr std::chrono::milliseconds kGrace{1500};

    // `stop` turns true at the first request. Installs the script layer's unreached handler. One
    // guard at a time.
    explicit StopGuard(std::atomic<bool>& stop);
    // The program has ended in time: the guard lets go of it.
    ~StopGuard();
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;

    // Ends the process now, from any thread: the error line "the program ends on its own with exit
    // status 10: <why>", then _exit. A second caller waits for the first to end it.
    [[noreturn]] static void EndUnreached(const char* why);

  private:
    void Run();

    std::atomic<bool>& stop_;
    common::UniqueFd signals_;               // the signalfd
    common::UniqueFd doneRead_, doneWrite_;  // the program's end: a byte on this pipe
    std::thread thread_;
};

}  // namespace app
