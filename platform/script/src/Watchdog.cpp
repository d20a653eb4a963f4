#include "Watchdog.h"

#include <luajit.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "script/Budget.h"

namespace script {

namespace {
std::atomic<long long> gBudgetMs{kDefaultTimeBudget.count()};
std::atomic<bool> gStop{false};
std::atomic<UnreachedHandler> gUnreached{nullptr};
std::atomic<std::size_t> gMemoryBudget{kDefaultMemoryBudget};
static_assert(std::atomic<bool>::is_always_lock_free);
char kWatchdogKey = 0;
}  // namespace

void SetTimeBudget(std::chrono::milliseconds budget) {
    gBudgetMs.store(budget.count());
}
std::chrono::milliseconds TimeBudget() {
    return std::chrono::milliseconds(gBudgetMs.load());
}
void RequestStop() {
    gStop.store(true);
}
bool StopRequested() {
    return gStop.load();
}
void ClearStopRequest() {
    gStop.store(false);
}
void SetUnreachedHandler(UnreachedHandler handler) {
    gUnreached.store(handler);
}
void SetMemoryBudget(std::size_t bytes) {
    gMemoryBudget.store(bytes);
}
std::size_t MemoryBudget() {
    return gMemoryBudget.load(std::memory_order_relaxed);
}

namespace detail {

namespace {
// The JIT's profiler makes compiled code leave its trace at each tick while the watchdog has a
// hook set, so that the count hook can reach a compiled endless loop as well. Only one state of
// the process can hold it; in any other, only interpreted code can be stopped. Its callback has
// nothing to record.
void NoSample(void*, lua_State*, int, int) {}
constexpr const char* kProfilerMode = "li20";  // a check per line of compiled code, 20 ms ticks
}  // namespace

Watchdog::Watchdog(lua_State* L) : L_(L) {
    lua_pushlightuserdata(L, &kWatchdogKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luaJIT_profile_start(L, kProfilerMode, &NoSample, nullptr);
    profiling_ = true;
    thread_ = std::thread([this] { Run(); });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (closing_) return;
    if (profiling_) luaJIT_profile_stop(L_);
    lua_sethook(L_, nullptr, 0, 0);
}

void Watchdog::BeginClose() {
    std::lock_guard lock(mutex_);
    if (profiling_) luaJIT_profile_stop(L_);
    profiling_ = false;
    lua_sethook(L_, nullptr, 0, 0);
    inCall_.store(false, std::memory_order_release);
    fired_.store(0, std::memory_order_relaxed);
    closing_ = true;
    closeSince_ = std::chrono::steady_clock::now();
}

void Watchdog::Unreached(std::unique_lock<std::mutex>& lock, const char* why) {
    const UnreachedHandler handler = gUnreached.load();
    if (handler == nullptr) return;
    lock.unlock();
    handler(why);
    lock.lock();
}

void Watchdog::End() {
    inCall_.store(false, std::memory_order_release);
    if (fired_.load(std::memory_order_acquire) != 0) {
        std::lock_guard lock(mutex_);
        fired_.store(0, std::memory_order_relaxed);
        lua_sethook(L_, nullptr, 0, 0);
    }
}

void Watchdog::Run() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t watched = 0;
    std::uint64_t reported = 0;  // the call given to the unreached handler
    bool closeReported = false;
    auto since = Clock::now();
    auto firedAt = since;
    std::optional<Clock::time_point> stopSeen;  // while closing
    char why[160];
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const auto budget = TimeBudget();
        const auto tick = std::clamp<std::chrono::milliseconds>(budget / 8, std::chrono::milliseconds(5),
                                                                std::chrono::milliseconds(50));
        wake_.wait_for(lock, tick);
        if (quit_) break;
        const auto now = Clock::now();
        if (closing_) {
            if (closeReported) continue;
            if (!stopSeen && StopRequested()) stopSeen = now;
            const bool overBudget = budget.count() > 0 && now - closeSince_ >= budget;
            if (overBudget || (stopSeen && now - *stopSeen >= kStopGrace)) {
                closeReported = true;
                if (overBudget) {
                    std::snprintf(why, sizeof why,
                                  "closing the script state ran past the time budget of %g s (a finalizer "
                                  "holds it)",
                                  static_cast<double>(budget.count()) / 1000.0);
                } else {
                    std::snprintf(why, sizeof why,
                                  "closing the script state went on %g s after the stop request (a finalizer "
                                  "holds it)",
                                  static_cast<double>(kStopGrace.count()) / 1000.0);
                }
                Unreached(lock, why);
            }
            continue;
        }
        if (!inCall_.load(std::memory_order_acquire)) {
            watched = 0;
            continue;
        }
        const std::uint64_t serial = serial_.load(std::memory_order_relaxed);
        if (serial != watched) {  // a call seen for the first time
            watched = serial;
            since = now;
            continue;
        }
        if (fired_.load(std::memory_order_relaxed) == serial) {
            // The hook is set but has not ended the call: it is held where no hook runs.
            if (reported != serial && now - firedAt >= kStopGrace) {
                reported = serial;
                const double grace = static_cast<double>(kStopGrace.count()) / 1000.0;
                if (firedForStop_.load(std::memory_order_relaxed)) {
                    std::snprintf(why, sizeof why,
                                  "a script call went on %g s after the stop request (native code or code "
                                  "that runs without hooks holds it)",
                                  grace);
                } else {
                    std::snprintf(why, sizeof why,
                                  "a script call ran %g s past its time budget of %g s (native code or code "
                                  "that runs without hooks holds it)",
                                  grace, static_cast<double>(budget.count()) / 1000.0);
                }
                Unreached(lock, why);
            }
            continue;
        }
        const bool stop = StopRequested();
        if (stop || (budget.count() > 0 && now - since >= budget)) {
            fired_.store(serial, std::memory_order_release);
            firedForStop_.store(stop, std::memory_order_release);
            firedAt = now;
            // Every instruction from here on, so that a script that catches the error cannot go on.
            lua_sethook(L_, &Hook, LUA_MASKCOUNT, 1);
        }
    }
}

void Watchdog::Hook(lua_State* L, lua_Debug*) {
    lua_pushlightuserdata(L, &kWatchdogKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* self = static_cast<Watchdog*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (self == nullptr) return;
    const std::uint64_t fired = self->fired_.load(std::memory_order_acquire);
    if (fired == 0 || fired != self->serial_.load(std::memory_order_relaxed) ||
        !self->inCall_.load(std::memory_order_relaxed)) {
        // Set for a call that has ended meanwhile.
        std::lock_guard lock(self->mutex_);
        if (self->fired_.load(std::memory_order_relaxed) == fired) lua_sethook(L, nullptr, 0, 0);
        return;
    }
    char text[96];
    if (self->firedForStop_.load(std::memory_order_relaxed)) {
        std::snprintf(text, sizeof text, "script call stopped: the program is stopping");
    } else {
        std::snprintf(text, sizeof text, "script call stopped: it ran past its time budget of %g s",
                      static_cast<double>(TimeBudget().count()) / 1000.0);
    }
    luaL_where(L, 0);
    lua_pushstring(L, text);
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace detail

}  // namespace script
