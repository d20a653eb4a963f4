#pragma once
// Game time and the clock it is read from. The clock is injected: real time for the program,
// virtual time for tests and fast runs. The wall clock (100-ns ticks since 0001-01-01, local
// time) comes from the same clock, so moving virtual time moves wall-clock deadlines too.
#include <cstdint>
#include <memory>

namespace engine {

class IClock {
  public:
    virtual ~IClock() = default;
    // Monotonic seconds from an arbitrary origin.
    virtual double Seconds() const = 0;
    // Local wall-clock time in 100-ns ticks since 0001-01-01 00:00.
    virtual std::int64_t WallTicks() const = 0;
};

class RealClock final : public IClock {
  public:
    double Seconds() const override;
    std::int64_t WallTicks() const override;
};

// Time moves only when told to. The wall clock starts at a fixed date unless given one.
class VirtualClock final : public IClock {
  public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    // 2026-01-01 00:00 local.
    static constexpr std::int64_t kDefaultStartTicks = 639'028'224'000'000'000;

    explicit VirtualClock(std::int64_t startWallTicks = kDefaultStartTicks) : wallBase_(startWallTicks) {}
    double Seconds() const override { return seconds_; }
    std::int64_t WallTicks() const override;
    void Advance(double seconds) { seconds_ += seconds; }
    // Moves only the wall clock (a user setting the device's date), not game time.
    void ShiftWall(std::int64_t ticks) { wallBase_ += ticks; }

  private:
    double seconds_ = 0;
    std::int64_t wallBase_;
};

class Clock {
  public:
    // Local wall clock in 100-ns ticks, from the injected clock.
    static std::int64_t NowTicks();
    static IClock& Current();
    // Installs the clock the frame loop and the wall clock read; nullptr restores a real clock.
    static void Set(std::shared_ptr<IClock> clock);
};

// Frame timing as of the current frame. Time values are floats of seconds, like the scripts see.
class Time {
  public:
    static constexpr const char* kScriptName = "Engine.Time";

    // Scaled seconds since start, at the beginning of this frame.
    static float time();
    // Scaled seconds of this frame; fixedDeltaTime inside a fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int frameCount();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);

    template <class D>
    static void Describe(D& d) {
        d.template staticProperty<&Time::time>("time");
        d.template staticProperty<&Time::deltaTime>("deltaTime");
        d.template staticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime");
        d.template staticProperty<&Time::unscaledTime>("unscaledTime");
        d.template staticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup");
        d.template staticProperty<&Time::timeScale, &Time::SetTimeScale>("timeScale");
        d.template staticProperty<&Time::frameCount>("frameCount");
        d.template staticProperty<&Time::fixedDeltaTime, &Time::SetFixedDeltaTime>("fixedDeltaTime");
    }
};

}  // namespace engine
