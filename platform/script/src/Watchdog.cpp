#include "Watchdog.h"

#include <luajit.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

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

// The one thread that watches every state. Started with the process's first state and kept for
// the rest of the process, so that making and closing a state costs no thread; with no state to
// watch it sleeps until one comes, and only then is it woken. Its lock guards the list, each
// watchdog's watching fields, and the setting of a state's hook between a state's thread and this
// one. The unreached handler is called with the lock released, once the look at every state is
// over, from reasons copied out: a state may be closed meanwhile.
class WatchingThread {
  public:
    static WatchingThread& Instance() {
        // Never destroyed: a state closed late in the program's exit still finds it.
        static WatchingThread* const instance = new WatchingThread;
        return *instance;
    }

    std::mutex& mutex() { return mutex_; }

    void Add(Watchdog* w) {
        bool asleep;
        {
            std::lock_guard lock(mutex_);
            watched_.reserve(watched_.size() + 1);
            if (!started_) {
                std::thread([this] { Run(); }).detach();
                started_ = true;
            }
            asleep = asleep_;
            watched_.push_back(w);
        }
        // Only a thread that found nothing to watch sleeps until woken; otherwise its next tick
        // sees w.
        if (asleep) wake_.notify_one();
    }

    void Remove(Watchdog* w) {
        std::lock_guard lock(mutex_);
        watched_.erase(std::find(watched_.begin(), watched_.end(), w));
    }

  private:
    static constexpr std::size_t kWhySize = 160;

    void Run() {
        std::vector<std::array<char, kWhySize>> reasons;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (watched_.empty()) {
                asleep_ = true;
                wake_.wait(lock, [this] { return !watched_.empty(); });
                asleep_ = false;
                continue;
            }
            const auto budget = TimeBudget();
            const auto tick = std::clamp<std::chrono::milliseconds>(budget / 8, std::chrono::milliseconds(5),
                                                                    std::chrono::milliseconds(50));
            wake_.wait_for(lock, tick);
            const auto now = std::chrono::steady_clock::now();
            std::array<char, kWhySize> why{};
            for (Watchdog* w : watched_)
                if (w->Check(now, budget, why.data(), why.size())) reasons.push_back(why);
            if (reasons.empty()) continue;
            lock.unlock();
            if (const UnreachedHandler handler = gUnreached.load()) {
                for (const auto& reason : reasons) handler(reason.data());
            }
            reasons.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Watchdog*> watched_;
    bool started_ = false;
    bool asleep_ = false;  // waiting for a watchdog, not for its tick
};

Watchdog::Watchdog(lua_State* L) : L_(L) {
    lua_pushlightuserdata(L, &kWatchdogKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    WatchingThread::Instance().Add(this);
    luaJIT_profile_start(L, kProfilerMode, &NoSample, nullptr);
    profiling_ = true;
}

Watchdog::~Watchdog() {
    WatchingThread::Instance().Remove(this);
    if (closing_) return;
    if (profiling_) luaJIT_profile_stop(L_);
    lua_sethook(L_, nullptr, 0, 0);
}

void Watchdog::BeginClose() {
    std::lock_guard lock(WatchingThread::Instance().mutex());
    if (profiling_) luaJIT_profile_stop(L_);
    profiling_ = false;
    lua_sethook(L_, nullptr, 0, 0);
    inCall_.store(false, std::memory_order_release);
    fired_.store(0, std::memory_order_relaxed);
    closing_ = true;
    closeSince_ = Clock::now();
}

void Watchdog::End() {
    inCall_.store(false, std::memory_order_release);
    if (fired_.load(std::memory_order_acquire) != 0) {
        std::lock_guard lock(WatchingThread::Instance().mutex());
        fired_.store(0, std::memory_order_relaxed);
        lua_sethook(L_, nullptr, 0, 0);
    }
}

bool Watchdog::Check(Clock::time_point now, std::chrono::milliseconds budget, char* why, std::size_t size) {
    if (closing_) {
        if (closeReported_) return false;
        if (!stopSeen_ && StopRequested()) stopSeen_ = now;
        const bool overBudget = budget.count() > 0 && now - closeSince_ >= budget;
        if (!overBudget && !(stopSeen_ && now - *stopSeen_ >= kStopGrace)) return false;
        closeReported_ = true;
        if (overBudget) {
            std::snprintf(why, size,
                          "closing the script state ran past the time budget of %g s (a finalizer holds it)",
                          static_cast<double>(budget.count()) / 1000.0);
        } else {
            std::snprintf(
                why, size,
                "closing the script state went on %g s after the stop request (a finalizer holds it)",
                static_cast<double>(kStopGrace.count()) / 1000.0);
        }
        return true;
    }
    if (!inCall_.load(std::memory_order_acquire)) {
        watched_ = 0;
        return false;
    }
    const std::uint64_t serial = serial_.load(std::memory_order_relaxed);
    if (serial != watched_) {  // a call seen for the first time
        watched_ = serial;
        since_ = now;
        return false;
    }
    if (fired_.load(std::memory_order_relaxed) == serial) {
        // The hook is set but has not ended the call: it is held where no hook runs.
        if (reported_ == serial || now - firedAt_ < kStopGrace) return false;
        reported_ = serial;
        const double grace = static_cast<double>(kStopGrace.count()) / 1000.0;
        if (firedForStop_.load(std::memory_order_relaxed)) {
            std::snprintf(why, size,
                          "a script call went on %g s after the stop request (native code or code that runs "
                          "without hooks holds it)",
                          grace);
        } else {
            std::snprintf(
                why, size,
                "a script call ran %g s past its time budget of %g s (native code or code that runs "
                "without hooks holds it)",
                grace, static_cast<double>(budget.count()) / 1000.0);
        }
        return true;
    }
    const bool stop = StopRequested();
    if (stop || (budget.count() > 0 && now - since_ >= budget)) {
        fired_.store(serial, std::memory_order_release);
        firedForStop_.store(stop, std::memory_order_release);
        firedAt_ = now;
        // Every instruction from here on, so that a script that catches the error cannot go on.
        lua_sethook(L_, &Hook, LUA_MASKCOUNT, 1);
    }
    return false;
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
        std::lock_guard lock(WatchingThread::Instance().mutex());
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
