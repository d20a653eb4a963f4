#pragma once
// The watchdog of one state: notices an outermost script call that runs past the time budget, or
// that runs while a stop is requested, and makes the state raise a script error in it.
#include <lua.hpp>

#include <atomic>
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

  private:
    void Run();
    void Fire(std::uint64_t serial, bool stop);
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
    std::thread thread_;
};

}  // namespace script::detail
