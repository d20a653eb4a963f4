#pragma once
// The watchdog of one state: notices an outermost script call that runs past the time budget, or
// that runs while a stop is requested, and makes the state raise a script error in it. One thread
// of the process, started with its first state and kept, watches every live state's watchdog.
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace script::detail {

class Watchdog {
  public:
    explicit Watchdog(lua_State* L);
    ~Watchdog();  // the watching thread lets go of it; after the state's close, or instead of it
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
    friend class WatchingThread;
    using Clock = std::chrono::steady_clock;
    // One look of the watching thread at the state (under the thread's lock). Returns true when
    // the unreached handler is due, with its reason written to why.
    bool Check(Clock::time_point now, std::chrono::milliseconds budget, char* why, std::size_t size);
    static void Hook(lua_State* L, lua_Debug* ar);

    lua_State* const L_;
    std::atomic<std::uint64_t> serial_{0};
    std::atomic<bool> inCall_{false};
    // The call the watchdog stopped, and why; the hook raises its error while that call runs.
    std::atomic<std::uint64_t> fired_{0};
    std::atomic<bool> firedForStop_{false};
    bool profiling_ = false;

    // Under the watching thread's lock.
    bool closing_ = false;  // the state is closing or closed: L_ is no longer touched
    Clock::time_point closeSince_;
    // The watching thread's own: the call it last saw and since when, when it set the hook, the
    // call it gave to the unreached handler, and for the close: whether it did, and the stop seen.
    std::uint64_t watched_ = 0;
    Clock::time_point since_{};
    Clock::time_point firedAt_{};
    std::uint64_t reported_ = 0;
    bool closeReported_ = false;
    std::optional<Clock::time_point> stopSeen_;
};

}  // namespace script::detail
