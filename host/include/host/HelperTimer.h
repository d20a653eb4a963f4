#pragma once
// One-shot delayed actions on the main thread. Deadlines are local wall-clock ticks of 100 ns;
// once per frame every timer whose deadline has passed fires, in the order the timers were added.
// Cancelling only clears a timer's action: the timer is dropped silently at its deadline.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace Kaltrin {

struct TimerData {
    std::uint32_t id = 0;
    std::optional<std::string> flag;  // absent and empty are different flags
    std::int64_t time = 0;            // deadline, wall-clock ticks
    std::function<void()> func;       // none: cancelled
};

class HelperTimer : public engine::Behaviour {
  public:
    using Action = std::function<void()>;
    static constexpr const char* kObjectName = "Timer";
    // The flag the client's own callers pass.
    static constexpr const char* kClientFlag = "null";

    // Ensures the service exists, then adds the timer (or merges it, see Add).
    static std::uint32_t Wait(float time, Action func, std::optional<std::string> flag,
                              bool onlyOneFlagTimer);
    static void Kill(std::uint32_t id);
    static void KillByFlag(const std::optional<std::string>& flag);
    // Creates the service object; does not test whether one exists.
    static void Init();

    // With `onlyOneFlagTimer` and a non-empty flag, every timer of that flag takes `func` and the
    // last one's id is returned; only when there is none is a new timer made.
    std::uint32_t Add(float time, Action func, std::optional<std::string> flag, bool onlyOneFlagTimer);

    // The delay in ticks as the service computes it: seconds × 10^7 in float, truncated toward
    // zero and saturated to 32 bits.
    static std::int64_t DelayTicks(float seconds);

    // The service (`mTimer`), or an empty handle before Init.
    static engine::Handle<HelperTimer> Instance();
    static std::uint32_t LastId();
    // Forgets the service and restarts the ids (tests).
    static void Reset();

    const std::vector<TimerData>& Pending() const { return mWait; }
    const std::vector<TimerData>& Added() const { return mAdd; }

  protected:
    void Start() override;
    void Update() override;

  private:
    static void Ensure();
    bool IsDue(std::size_t i) const;
    template <class Match>
    void Cancel(Match match);

    std::vector<TimerData> mWait;  // watched
    std::vector<TimerData> mAdd;   // added since the last pass
    std::vector<bool> due_;        // scratch of the pass: which of mWait are due
    // During a pass, mWait[0, examined_) have been examined; those not due are the pass's save
    // list (the timers it keeps).
    std::size_t examined_ = 0;
};

}  // namespace Kaltrin
