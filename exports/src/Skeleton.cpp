/*
 * Keeps the timing of skeleton animations without drawing them. A holder feeds the frame time into
 * its track state, where each track plays one entry and can queue one more. When an entry that
 * does not loop reaches the shared animation length, the queued one takes over or the track falls
 * idle. Mix durations are stored per pair of names, with a default for the rest.
 */
#include "exports/Skeleton.h"

#include <cmath>

#include "common/Errors.h"
#include "engine/Time.h"
#include "framework/HostLog.h"

namespace SkeletonKit {

void SkeletonMixData::SetMix(const std::string& from, const std::string& to, float duration) {
    // Written as a negation so that NaN is refused too.
    if (!(duration >= 0)) throw common::ArgumentException("a mix duration is not negative");
    mixes_[{from, to}] = duration;
}

float SkeletonMixData::GetMix(const std::string& from, const std::string& to) const {
    auto it = mixes_.find({from, to});
    return it == mixes_.end() ? defaultMix : it->second;
}

void SkeletonTrackState::CheckTrack(int track) {
    if (track < 0 || track > kMaxTrack) throw common::ArgumentOutOfRangeException();
}

// Starts at once and drops whatever was queued.
void SkeletonTrackState::SetAnimation(int track, const std::string& name, bool loop) {
    CheckTrack(track);
    Track& t = tracks_[track];
    t.current = Entry{name, loop, 0};
    t.next.reset();
    t.time = 0;
}

void SkeletonTrackState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    CheckTrack(track);
    Track& t = tracks_[track];
    Entry e{name, loop, std::max(0.0f, delay)};
    if (!t.current) {
        t.current = e;
        // A delay on an idle track is a negative time: 0.5 starts at -0.5, which GetTrackTime
        // reports as 0.
        t.time = -e.delay;
    } else {
        // There is one queue slot, so a later call replaces the waiting entry.
        t.next = e;
    }
}

std::optional<std::string> SkeletonTrackState::GetCurrent(int track) const {
    CheckTrack(track);
    auto it = tracks_.find(track);
    if (it == tracks_.end() || !it->second.current) return std::nullopt;
    return it->second.current->name;
}

float SkeletonTrackState::GetTrackTime(int track) const {
    CheckTrack(track);
    auto it = tracks_.find(track);
    return it == tracks_.end() ? 0 : std::max(0.0f, it->second.time);
}

void SkeletonTrackState::ClearTrack(int track) {
    CheckTrack(track);
    tracks_.erase(track);
}

void SkeletonTrackState::ClearTracks() {
    tracks_.clear();
}

void SkeletonTrackState::Update(float deltaTime) {
    if (!std::isfinite(deltaTime) || !std::isfinite(timeScale)) return;
    const float step = deltaTime * timeScale;
    for (auto& [_, t] : tracks_) {
        if (!t.current) continue;
        t.time += step;
        const float length = std::max(1e-3f, animationLength);
        if (t.current->loop || t.time < length) continue;
        if (t.next) {
            // The overshoot carries over: time 1.2 with length 1 and delay 0.5 leaves -0.3.
            t.time = t.time - length - t.next->delay;
            t.current = std::exchange(t.next, std::nullopt);
        } else {
            t.current.reset();
            t.time = 0;
        }
    }
}

// The loop field is read here, so it must be set before the name.
void SkeletonHolder::SetAnimationName(std::optional<std::string> name) {
    if (name)
        state_->SetAnimation(0, *name, loop);
    else
        state_->ClearTrack(0);
}

void SkeletonHolder::Start() {
    framework::HostLog::Info(std::string(Kind()) + ": this client draws no skeletons; " +
                             (skeletonDataName.empty() ? std::string("(no data)") : skeletonDataName) +
                             " is animated but not drawn");
}

void SkeletonHolder::Update() {
    state_->Update(engine::Time::deltaTime());
}

}  // namespace SkeletonKit
