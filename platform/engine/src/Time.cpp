// The clock, game time and the frame loop.
#include <engine/Engine.h>
#include <engine/FrameLoop.h>
#include <engine/Time.h>

#include "World.h"

#include <chrono>
#include <ctime>

namespace engine {

using detail::World;

namespace {
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
}

double RealClock::Seconds() const {
    using namespace std::chrono;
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
    return kUnixEpochTicks + ticks +
           static_cast<std::int64_t>(local.tm_gmtoff) * VirtualClock::kTicksPerSecond;
}

std::int64_t VirtualClock::WallTicks() const {
    return wallBase_ + static_cast<std::int64_t>(seconds_ * static_cast<double>(kTicksPerSecond));
}

std::int64_t Clock::NowTicks() {
    return World::Get().clock->WallTicks();
}
IClock& Clock::Current() {
    return *World::Get().clock;
}
void Clock::Set(std::shared_ptr<IClock> clock) {
    World::Get().InstallClock(std::move(clock));
}

float Time::time() {
    return static_cast<float>(World::Get().time);
}
float Time::deltaTime() {
    auto& w = World::Get();
    return w.inFixedStep ? w.fixedDelta : static_cast<float>(w.delta);
}
float Time::unscaledDeltaTime() {
    return static_cast<float>(World::Get().unscaledDelta);
}
float Time::unscaledTime() {
    return static_cast<float>(World::Get().unscaledTime);
}
float Time::realtimeSinceStartup() {
    auto& w = World::Get();
    return static_cast<float>(w.clock->Seconds() - w.startSeconds);
}
float Time::timeScale() {
    return World::Get().timeScale;
}
void Time::SetTimeScale(float scale) {
    if (!(scale >= 0)) throw common::ArgumentOutOfRangeException("Time scale must be 0 or more.");
    World::Get().timeScale = scale;
}
int Time::frameCount() {
    return World::Get().frameCount;
}
float Time::fixedDeltaTime() {
    return World::Get().fixedDelta;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (!(seconds > 0)) throw common::ArgumentOutOfRangeException("The fixed step must be above 0.");
    World::Get().fixedDelta = seconds;
}

void FrameLoop::Step() {
    World::Get().Step();
}

}  // namespace engine

namespace engine::detail {

template <class F>
void World::ForEachActive(F&& f) {
    std::vector<Handle<Behaviour>> list;
    for (const BehaviourSlot& s : behaviours)
        if (s.behaviour && s.behaviour->isActiveAndEnabled()) list.emplace_back(s.behaviour);
    for (auto& h : list)
        if (Behaviour* b = h.Get()) CallHook(b, [&] { f(b); });
}

void World::DeliverPause(bool paused) {
    ForEachActive([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}
void World::DeliverFocus(bool focused) {
    ForEachActive([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
}
void World::DeliverQuit() {
    ForEachActive([](Behaviour* b) { b->OnApplicationQuit(); });
}

}  // namespace engine::detail

namespace engine {

void FrameLoop::Pause(bool paused) {
    World::Get().DeliverPause(paused);
}
void FrameLoop::Focus(bool focused) {
    World::Get().DeliverFocus(focused);
}
void FrameLoop::Quit() {
    World::Get().DeliverQuit();
    World::Get().quitting = true;
}
bool FrameLoop::isQuitting() {
    return World::Get().quitting;
}

int FrameLoop::AddLateFrameCallback(std::function<void()> callback) {
    return World::Get().AddLateFrame(std::move(callback));
}

void FrameLoop::RemoveLateFrameCallback(int id) {
    World::Get().RemoveLateFrame(id);
}

std::shared_ptr<VirtualClock> ResetForTests() {
    auto clock = std::make_shared<VirtualClock>();
    auto& w = World::Get();
    w.Reset();
    w.InstallClock(clock);
    Random::InitState(0);
    Screen::SetResolution(1920, 1080);
    return clock;
}

void StepFrame(VirtualClock& clock, double seconds) {
    clock.Advance(seconds);
    FrameLoop::Step();
}

}  // namespace engine
