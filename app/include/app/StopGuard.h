#pragma once
// Makes a stop request (SIGINT, SIGTERM) end the client within 2 s whatever its main thread is
// doing. The request stops a running script call (script/Budget.h) and the frame loop quits; when
// the program has not ended kGrace after the request (a script held in native code or in code that
// runs with the runtime's hooks off, or a quit that hangs), the guard ends it on its own: one
// error line saying why, then exit status kExitStopUnreached. The script layer's watchdog ends it
// the same way when a stopped call or the closing of a state cannot be reached.
//
// What the settings store has acknowledged is on disk already: it commits each write durably
// before the write returns, so ending the process loses no acknowledged value. The guard never
// touches the store (the main thread's), nor anything else the main thread may hold.
#include <chrono>
#include <thread>

namespace app {

class StopGuard {
  public:
    static constexpr std::chrono::milliseconds kGrace{1500};

    // Starts the guard's thread and installs the script layer's unreached handler. One at a time.
    StopGuard();
    // The program has ended in time: the guard lets go of it.
    ~StopGuard();
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;

    // A stop was requested. Async-signal-safe: the signal handler calls it.
    static void Notify();

    // Ends the process now, from any thread: the error line "the program ends on its own with exit
    // status 10: <why>", then _exit. A second caller waits for the first to end it.
    [[noreturn]] static void EndUnreached(const char* why);

  private:
    void Run();
    std::thread thread_;
};

}  // namespace app
