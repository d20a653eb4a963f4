#pragma once
// The skeletal-animation runtime's classes as scripts drive them. This client draws no skeletons:
// the animation state (tracks, mixes, time) is kept and advanced for real, so scripts read back
// what they set, and the components say once on the log that nothing is drawn.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/Behaviour.h"

namespace SkeletonKit {

// Cross-fade durations between animations.
class SkeletonMixData {
  public:
    static constexpr const char* kScriptName = "SkeletonKit.SkeletonMixData";

    float defaultMix = 0;
    // Negative durations are refused with common::ArgumentException.
    void SetMix(const std::string& from, const std::string& to, float duration);
    float GetMix(const std::string& from, const std::string& to) const;

    template <class D>
    static void Describe(D& d) {
        d.template method<&SkeletonMixData::SetMix>("SetMix");
        d.template method<&SkeletonMixData::GetMix>("GetMix");
        d.template field<&SkeletonMixData::defaultMix>("defaultMix");
        d.template constructor<>();
    }

  private:
    std::map<std::pair<std::string, std::string>, float> mixes_;
};

// The animation playing on each track, what is queued after it, and the track's time.
class SkeletonTrackState {
  public:
    static constexpr const char* kScriptName = "SkeletonKit.SkeletonTrackState";

    float timeScale = 1;

    // Track numbers 0 to kMaxTrack.
    static constexpr int kMaxTrack = 15;
    void SetAnimation(int track, const std::string& name, bool loop);
    // Plays after the current one ends (at once when the track is empty), `delay` seconds later.
    void AddAnimation(int track, const std::string& name, bool loop, float delay);
    std::optional<std::string> GetCurrent(int track) const;
    float GetTrackTime(int track) const;
    void ClearTrack(int track);
    void ClearTracks();
    // Advances every track; non-looping animations end after `animationLength` seconds each.
    void Update(float deltaTime);
    float animationLength = 1;

    template <class D>
    static void Describe(D& d) {
        using T = SkeletonTrackState;
        d.template method<&T::SetAnimation>("SetAnimation");
        d.template method<&T::AddAnimation>("AddAnimation");
        d.template method<&T::GetCurrent>("GetCurrent");
        d.template method<&T::GetTrackTime>("GetTrackTime");
        d.template method<&T::ClearTrack>("ClearTrack");
        d.template method<&T::ClearTracks>("ClearTracks");
        d.template method<&T::Update>("Update");
        d.template field<&T::timeScale>("timeScale");
        d.template field<&T::animationLength>("animationLength");
        d.template constructor<>();
    }

  private:
    struct Entry {
        std::string name;
        bool loop = false;
        float delay = 0;
    };
    struct Track {
        std::optional<Entry> current;
        std::optional<Entry> next;
        float time = 0;
    };
    static void CheckTrack(int track);
    std::map<int, Track> tracks_;
};

// What the scene and UI skeleton components share: the state they drive every frame.
class SkeletonHolder : public engine::Behaviour {
  public:
    std::string skeletonDataName;
    bool loop = true;

    std::shared_ptr<SkeletonTrackState> state() const { return state_; }
    // The animation on track 0.
    std::optional<std::string> AnimationName() const { return state_->GetCurrent(0); }
    void SetAnimationName(std::optional<std::string> name);

  protected:
    void Update() override;
    void Start() override;
    virtual const char* Kind() const = 0;

  private:
    std::shared_ptr<SkeletonTrackState> state_ = std::make_shared<SkeletonTrackState>();
};

class SkeletonActor : public SkeletonHolder {
  public:
    static constexpr const char* kScriptName = "SkeletonKit.SkeletonActor";
    template <class D>
    static void Describe(D& d);

  protected:
    const char* Kind() const override { return "SkeletonActor"; }
};

class SkeletonView : public SkeletonHolder {
  public:
    static constexpr const char* kScriptName = "SkeletonKit.SkeletonView";
    template <class D>
    static void Describe(D& d);

  protected:
    const char* Kind() const override { return "SkeletonView"; }
};

namespace detail {
template <class T, class D>
void DescribeHolder(D& d) {
    d.template base<engine::Behaviour>();
    d.template field<&T::skeletonDataName>("skeletonDataName");
    d.template field<&T::loop>("loop");
    d.template property<&T::state>("state");
    d.template property<&T::AnimationName, &T::SetAnimationName>("AnimationName");
}
}  // namespace detail

template <class D>
void SkeletonActor::Describe(D& d) {
    detail::DescribeHolder<SkeletonActor>(d);
}
template <class D>
void SkeletonView::Describe(D& d) {
    detail::DescribeHolder<SkeletonView>(d);
}

}  // namespace SkeletonKit
