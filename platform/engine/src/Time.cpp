/*
 * Provides the real and virtual clocks and presents World's frame time as floats. Most getters
 * return what World::Step recorded, so time() gives the same answer throughout a frame, while
 * realtimeSinceStartup and NowTicks read the clock anew.
 */
#include <chrono>
#include <ctime>

#include "World.h"
#include "engine/Time.h"

namespace engine {

using detail::World;

namespace {
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
}

double RealClock::Seconds() const {
    using namespace std::chrono;
    // The steady clock never jumps when the system time is changed. Its origin is arbitrary, so
    // only differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::WallTicks() const {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ticks =
        duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(now.time_since_epoch()).count();
    // The offset turns UTC into local time: at two hours east of UTC, tm_gmtoff is 7200, so 7200
    // seconds' worth of ticks are added.
    return kUnixEpochTicks + ticks +
           static_cast<std::int64_t>(local.tm_gmtoff) * VirtualClock::kTicksPerSecond;
}

std::int64_t VirtualClock::WallTicks() const {
    return wallBase_ + static_cast<std::int64_t>(seconds_ * static_cast<double>(kTicksPerSecond));
}

std::int64_t Clock::NowTicks() {
    return World::Instance().clock().WallTicks();
}
IClock& Clock::Current() {
    return World::Instance().clock();
}
void Clock::Set(std::shared_ptr<IClock> clock) {
    // A null clock is allowed and makes World fall back to a new RealClock.
    World::Instance().InstallClock(std::move(clock));
}

float Time::time() {
    return static_cast<float>(World::Instance().frameTime().time);
}
float Time::deltaTime() {
    const auto& t = World::Instance().frameTime();
    // Inside FixedUpdate this is the fixed step, so the same movement code works in both kinds of
    // hook.
    return t.inFixedStep ? t.fixedDelta : static_cast<float>(t.delta);
}
float Time::unscaledDeltaTime() {
    return static_cast<float>(World::Instance().frameTime().unscaledDelta);
}
float Time::unscaledTime() {
    return static_cast<float>(World::Instance().frameTime().unscaledTime);
}
float Time::realtimeSinceStartup() {
    auto& w = World::Instance();
    return static_cast<float>(w.clock().Seconds() - w.frameTime().startSeconds);
}
float Time::timeScale() {
    return World::Instance().frameTime().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Written as a negation so that NaN, for which every comparison is false, is rejected too.
    // Zero is valid and halts scaled time.
    if (!(scale >= 0)) throw common::ArgumentOutOfRangeException("Time scale must be 0 or more.");
    World::Instance().SetTimeScale(scale);
}
int Time::frameCount() {
    return World::Instance().frameTime().frameCount;
}
float Time::fixedDeltaTime() {
    return World::Instance().frameTime().fixedDelta;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (!(seconds > 0)) throw common::ArgumentOutOfRangeException("The fixed step must be above 0.");
    World::Instance().SetFixedDelta(seconds);
}

}  // namespace engine
