#pragma once
// The watchdog of one state: notices an outermost script call that runs past the time budget, or
// that runs while a stop is requested, and makes the state raise a script error in it.
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace script::detail {

class Watchdog {
  public:
    explicit Watchdog(lua_State* L);
    ~Watchdog();  // stops and joins its thread; before the state closes
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The outermost call into the state begins and ends (main thread; two atomic stores each).
    void Begin() {
        // Only this thread writes the serial.
        serial_.store(serial_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        inCall_.store(true, std::memory_order_release);
    }
    void End();
    // The state is about to close: the watchdog lets go of it (no hook, no profiler) and from now
    // on only times the close, which runs the finalizers with the hooks off (see Budget.h).
    void BeginClose();

  private:
    void Run();
    // Calls the unreached handler with the mutex released.
    void Unreached(std::unique_lock<std::mutex>& lock, const char* why);
    static void Hook(lua_State* L, lua_Debug* ar);

    lua_State* const L_;
    std::atomic<std::uint64_t> serial_{0};
    std::atomic<bool> inCall_{false};
    // The call the watchdog stopped, and why; the hook raises its error while that call runs.
    std::atomic<std::uint64_t> fired_{0};
    std::atomic<bool> firedForStop_{false};
    bool profiling_ = false;

    std::mutex mutex_;  // guards the hook's setting between the two threads, and quit_
    std::condition_variable wake_;
    bool quit_ = false;
    bool closing_ = false;  // the state is closing or closed: L_ is no longer touched
    std::chrono::steady_clock::time_point closeSince_;
    std::thread thread_;
};

}  // namespace script::detail
