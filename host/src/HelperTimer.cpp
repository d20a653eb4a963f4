#include "host/HelperTimer.h"

#include <cmath>
#include <limits>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Kaltrin {

namespace {

std::uint32_t UpdateID = 0;

engine::Handle<HelperTimer>& Timer() {
    static engine::Handle<HelperTimer> mTimer;
    return mTimer;
}

}  // namespace

std::int64_t HelperTimer::DelayTicks(float seconds) {
    const float ticks = seconds * 10'000'000.0f;
    if (std::isnan(ticks)) return 0;
    if (ticks >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (ticks <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(ticks);
}

void HelperTimer::Ensure() {
    if (!Timer()) Init();
}

void HelperTimer::Init() {
    engine::Handle<engine::SceneObject> go = engine::SceneObject::Create(kObjectName);
    engine::Object::KeepAcrossScenes(go);
    Timer() = go->AddComponent<HelperTimer>();
}

std::uint32_t HelperTimer::Wait(float time, Action func, std::optional<std::string> flag,
                                bool onlyOneFlagTimer) {
    Ensure();
    return Timer()->Add(time, std::move(func), std::move(flag), onlyOneFlagTimer);
}

std::uint32_t HelperTimer::Add(float time, Action func, std::optional<std::string> flag,
                               bool onlyOneFlagTimer) {
    if (flag && !flag->empty() && onlyOneFlagTimer) {
        std::uint32_t result = 0;
        HelperTimer& service = *Timer();
        auto merge = [&](TimerData& t) {
            if (t.flag != flag) return;
            t.func = func;
            result = t.id;
        };
        // Searched in the order mWait, mAdd, then the pass's save list (the timers of mWait that
        // the running pass has examined and kept); the last match wins. A timer that has come due
        // in the running pass is being dropped: merging into it would hand back an id whose action
        // never runs, so it is skipped.
        for (std::size_t i = 0; i < service.mWait.size(); ++i)
            if (!service.IsDue(i)) merge(service.mWait[i]);
        for (TimerData& t : service.mAdd) merge(t);
        for (std::size_t i = 0; i < service.examined_; ++i)
            if (!service.IsDue(i)) merge(service.mWait[i]);
        if (result != 0) return result;
    }
    TimerData t;
    t.id = ++UpdateID;
    t.time = engine::Clock::NowTicks() + DelayTicks(time);
    t.func = std::move(func);
    t.flag = std::move(flag);
    mAdd.push_back(std::move(t));
    return mAdd.back().id;
}

bool HelperTimer::IsDue(std::size_t i) const {
    return i < due_.size() && due_[i];
}

template <class Match>
void HelperTimer::Cancel(Match match) {
    for (auto* list : {&mWait, &mAdd}) {
        for (TimerData& t : *list) {
            if (match(t)) t.func = nullptr;
        }
    }
}

void HelperTimer::Kill(std::uint32_t id) {
    Ensure();
    Timer()->Cancel([id](const TimerData& t) { return t.id == id; });
}

void HelperTimer::KillByFlag(const std::optional<std::string>& flag) {
    Ensure();
    Timer()->Cancel([&flag](const TimerData& t) { return t.flag == flag; });
}

void HelperTimer::Update() {
    mWait.insert(mWait.end(), std::make_move_iterator(mAdd.begin()), std::make_move_iterator(mAdd.end()));
    mAdd.clear();
    if (mWait.empty()) return;
    // Timers stay in place during the pass, so that an action may cancel or merge into any of
    // them; additions land in mAdd and never resize mWait. The due ones are dropped afterwards.
    // An action may also destroy the service's object: the pass then stops, its timers are lost.
    const engine::Handle<HelperTimer> self(this);
    due_.assign(mWait.size(), false);
    for (std::size_t i = 0; i < mWait.size(); ++i) {
        examined_ = i + 1;
        const std::int64_t now = engine::Clock::NowTicks();
        if (mWait[i].time >= now) continue;
        due_[i] = true;
        if (!mWait[i].func) continue;
        // A copy: the action may cancel itself, which clears the stored one.
        Action action = mWait[i].func;
        try {
            action();
        } catch (...) {
            // A timer action's error is discarded without a log line, and the pass goes on with
            // the next timer: the service promises its callers no more than that (docs/host.md).
        }
        if (!self) return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mWait.size(); ++i) {
        if (due_[i]) continue;
        if (kept != i) mWait[kept] = std::move(mWait[i]);
        ++kept;
    }
    mWait.resize(kept);
    due_.clear();
    examined_ = 0;
}

void HelperTimer::Start() {
    // A service placed in a scene does not take over from the running one.
    engine::Handle<HelperTimer> service = Timer();
    if (service && service->sceneObject() != sceneObject()) engine::Object::Destroy(sceneObject());
}

engine::Handle<HelperTimer> HelperTimer::Instance() {
    return Timer();
}
std::uint32_t HelperTimer::LastId() {
    return UpdateID;
}

void HelperTimer::Reset() {
    engine::Handle<HelperTimer> service = Timer();
    Timer().Reset();
    if (service) engine::Object::DestroyImmediate(service->sceneObject());
    UpdateID = 0;
}

}  // namespace Kaltrin
