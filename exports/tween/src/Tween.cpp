/*
 * Moves tweens along their timelines: Goto turns an absolute time into a loop number and a
 * position within that loop, and the virtual Apply turns the position into an effect. Step,
 * Complete and a parent sequence all go through Goto, so starting, looping and finishing are
 * decided in one place. Sequence::Apply in turn calls Goto on each child with its offset taken
 * off, so one hub step runs down the whole tree. Callbacks may kill the tween part way, hence the
 * killed_ checks that follow them. A killed tween cannot be revived.
 */
#include "tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Errors.h"
#include "tween/TweenHub.h"

namespace TweenKit {

// Each curve runs from 0 at t = 0 to 1 at t = 1, up to rounding. t is not clamped here; Goto keeps
// the position within the loop.
float Evaluate(Ease ease, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        // Overshoots and settles back: at t = 0.5, u is -0.5 and the result is 0.25 * 0.35079 + 1,
        // about 1.088.
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            const float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        // Four pieces of one parabola, each shifted to its own low point and raised so that
        // neighbours meet at 1. At t = 0.5 the second piece gives 7.5625 * 0.002066 + 0.75, about
        // 0.766.
        case Ease::OutBounce: {
            if (t < 1 / 2.75f) return 7.5625f * t * t;
            if (t < 2 / 2.75f) {
                t -= 1.5f / 2.75f;
                return 7.5625f * t * t + 0.75f;
            }
            if (t < 2.5f / 2.75f) {
                t -= 2.25f / 2.75f;
                return 7.5625f * t * t + 0.9375f;
            }
            t -= 2.625f / 2.75f;
            return 7.5625f * t * t + 0.984375f;
        }
    }
    // An Ease value outside the list, such as one cast from an int, behaves as Linear.
    return t;
}

// A negative duration becomes 0, and so does NaN, because std::max keeps its first argument when
// the comparison fails.
Tween::Tween(float duration) : duration_(std::max(0.0f, duration)) {}

Tween::Ptr Tween::SetEase(Ease ease) {
    ease_ = ease;
    return Self();
}
Tween::Ptr Tween::SetDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    return Self();
}
Tween::Ptr Tween::SetLoops(int loops, std::optional<LoopType> type) {
    // Any negative count means endless and is stored as -1; 0 is raised to 1. Without a type the
    // earlier loop type stays.
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    if (type) loopType_ = *type;
    return Self();
}
Tween::Ptr Tween::SetId(std::string id) {
    id_ = std::move(id);
    return Self();
}
Tween::Ptr Tween::SetUpdate(bool independentUpdate) {
    independent_ = independentUpdate;
    return Self();
}
Tween::Ptr Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return Self();
}
Tween::Ptr Tween::OnStart(TweenCallback f) {
    onStart_ = std::move(f);
    return Self();
}
Tween::Ptr Tween::OnUpdate(TweenCallback f) {
    onUpdate_ = std::move(f);
    return Self();
}
Tween::Ptr Tween::OnStepComplete(TweenCallback f) {
    onStepComplete_ = std::move(f);
    return Self();
}
Tween::Ptr Tween::OnComplete(TweenCallback f) {
    onComplete_ = std::move(f);
    return Self();
}
Tween::Ptr Tween::OnKill(TweenCallback f) {
    onKill_ = std::move(f);
    return Self();
}

void Tween::Play() {
    if (!killed_) playing_ = true;
}
void Tween::Pause() {
    playing_ = false;
}

// Resets only the bookkeeping. The target keeps its value until a later Goto passes the delay
// again, which repeats Begin and onStart.
void Tween::Restart() {
    if (killed_) return;
    elapsed_ = 0;
    completedLoops_ = 0;
    completed_ = false;
    started_ = false;
    playing_ = true;
}

void Tween::Complete() {
    if (killed_ || completed_) return;
    if (loops_ < 0) {
        // Ends the loop it is in.
        const double loop =
            std::max(0.0, std::floor((elapsed_ - delay_) / std::max<double>(duration_, 1e-9)));
        // Stops just short of the boundary so that Goto still counts the current loop. With delay
        // 1, duration 2 and elapsed 4, loop is 1 and the tween moves to just under 5; it keeps
        // playing from there.
        Goto(delay_ + (loop + 1) * duration_ - 1e-9);
        return;
    }
    Goto(TotalDuration());
}

void Tween::Kill(std::optional<bool> complete) {
    if (killed_) return;
    // Held while the callbacks run: a script may drop its last reference from inside one.
    const Ptr keep = Self();
    if (complete.value_or(false)) Complete();
    // Complete may have killed the tween already, through autoKill or a callback, and onKill has
    // then been raised.
    if (killed_) return;
    killed_ = true;
    playing_ = false;
    // Taken out before Release clears it. As killed_ is already set, a Kill from inside onKill
    // returns at once and the callback runs only once.
    const TweenCallback onKill = std::move(onKill_);
    Release();
    Raise(onKill);
}

// Delay 1 and duration 2 give 7 for three loops, and 3 for an endless tween, whose -1 counts as
// one loop.
double Tween::TotalDuration() const {
    return delay_ + static_cast<double>(duration_) * std::max(1, loops_);
}

void Tween::Raise(const TweenCallback& f) {
    if (!f) return;
    // The callback may kill the tween, and Release would then clear the very function that is
    // running; the copy outlives that.
    const TweenCallback copy = f;
    copy();
}

void Tween::Release() {
    onStart_ = onUpdate_ = onStepComplete_ = onComplete_ = onKill_ = nullptr;
}

void Tween::Finish() {
    completed_ = true;
    playing_ = false;
    Raise(onComplete_);
    if (autoKill_ && !inSequence_) Kill(false);
}

void Tween::Goto(double time) {
    if (killed_) return;
    const Ptr keep = Self();
    if (!Alive()) {
        Kill(false);
        return;
    }
    elapsed_ = std::max(0.0, time);
    if (elapsed_ < delay_ || completed_) return;
    // Begin comes before onStart, so a value tween has read its start before the callback can
    // change the target.
    if (!started_) {
        started_ = true;
        Begin();
        Raise(onStart_);
        if (killed_) return;
    }
    const double u = elapsed_ - delay_;
    const double d = duration_;
    // With duration 2, u = 5 is in loop 2. A zero duration cannot be divided by: a finite tween
    // counts as finished at once, an endless one passes one loop per call.
    const double loop = d > 0 ? std::floor(u / d) : (loops_ < 0 ? completedLoops_ + 1.0 : loops_);
    if (loops_ >= 0 && loop >= loops_) {
        completedLoops_ = loops_;
        // An even number of yoyo loops ends on the way back, so two loops finish at the start
        // value.
        const bool reversed = loopType_ == LoopType::Yoyo && loops_ % 2 == 0;
        Apply(reversed ? 0 : d);
        Raise(onUpdate_);
        if (!killed_) Finish();
        return;
    }
    // The cap keeps the conversion within the range of int.
    const int passed = static_cast<int>(std::min<double>(loop, 1e9));
    // A long step that passes several loops still raises onStepComplete once.
    const bool stepped = passed > completedLoops_;
    completedLoops_ = passed;
    // For a yoyo of duration 2 at u = 2.5, loop is 1 and position 0.5; odd loops run backwards, so
    // Apply gets 1.5.
    const double position = d > 0 ? u - loop * d : d;
    const bool reversed = loopType_ == LoopType::Yoyo && passed % 2 == 1;
    Apply(reversed ? d - position : position);
    Raise(onUpdate_);
    if (stepped && !killed_) Raise(onStepComplete_);
}

// ---- sequences ----

Sequence::Sequence() : Tween(0) {
    ease_ = Ease::Linear;
}

std::shared_ptr<Sequence> Sequence::Create() {
    std::shared_ptr<Sequence> s(new Sequence());
    // Fill the sequence before the hub's next step: while empty it has duration 0, so that step
    // completes it and autoKill then kills it.
    TweenHub::Add(s);
    return s;
}

void Sequence::Add(double at, Ptr tween) {
    if (!tween || tween.get() == this || tween->inSequence_ || tween->killed_)
        throw common::ArgumentException("a sequence takes a live tween that is in no sequence");
    // The hub now skips this tween and drops it from its list after a step; entries_ keeps it
    // alive and the sequence moves it.
    tween->inSequence_ = true;
    tween->playing_ = false;
    lastStart_ = at;
    // The child's length is read once, here, so set its delay and loops before adding it. A child
    // that ends earlier than the others leaves the duration unchanged.
    duration_ = static_cast<float>(std::max<double>(duration_, at + tween->TotalDuration()));
    entries_.push_back({at, std::move(tween), nullptr});
}

Tween::Ptr Sequence::Append(const Ptr& tween) {
    Add(duration_, tween);
    return Self();
}
// Starts with the tween added last, wherever that was placed: after appending 2 s and then 1 s, a
// joined tween starts at 2.
Tween::Ptr Sequence::Join(const Ptr& tween) {
    Add(lastStart_, tween);
    return Self();
}
Tween::Ptr Sequence::Insert(float at, const Ptr& tween) {
    Add(std::max(0.0f, at), tween);
    return Self();
}
Tween::Ptr Sequence::AppendInterval(float seconds) {
    // Adds no entry and leaves lastStart_ alone, so a Join after an interval still lines up with
    // the last tween.
    duration_ += std::max(0.0f, seconds);
    return Self();
}
Tween::Ptr Sequence::AppendCallback(TweenCallback f) {
    entries_.push_back({duration_, nullptr, std::move(f)});
    return Self();
}
// Neither kind of callback lengthens the sequence; one placed past the end waits until later
// entries extend it.
Tween::Ptr Sequence::InsertCallback(float at, TweenCallback f) {
    entries_.push_back({std::max(0.0f, at), nullptr, std::move(f)});
    return Self();
}

void Sequence::Apply(double position) {
    // A new loop starts before every callback again; moving backwards (yoyo) passes none.
    const double from = position < position_ && loopType_ == LoopType::Restart ? -1 : position_;
    position_ = position;
    // Copied: a callback may add to the sequence or kill it.
    const std::vector<Entry> entries = entries_;
    // Entries run in the order they were added, not by time. A callback fires when its time is
    // after from and not after position: moving from 0.9 to 1.1 fires one at 1.0, and the next
    // step does not repeat it.
    for (const Entry& e : entries) {
        if (e.tween)
            e.tween->Goto(position - e.at);
        else if (from < e.at && position >= e.at)
            Raise(e.callback);
        // A callback or child may have killed the sequence; the remaining entries are then left
        // alone.
        if (!IsActive()) return;
    }
}

}  // namespace TweenKit
