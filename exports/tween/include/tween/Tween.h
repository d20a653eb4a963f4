#pragma once
// A small tween core: value tweens of floats, doubles, vectors, colours and rotations with a
// duration, an ease, a delay, loops (restart or yoyo) and callbacks, and sequences of tweens. The
// hub drives every playing tween once per frame from a component on a kept object.
//
// Callbacks run inside the hub's frame step. Any of them may kill tweens, the hub's whole list or
// the objects the tweens act on: the hub walks a copy of its list and skips what has been killed,
// and a target that has been destroyed kills its tween at the next step.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace TweenKit {

enum class Ease {
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,
    OutBounce,
};
enum class LoopType { Restart = 0, Yoyo = 1 };

// The eased value of t (0 to 1).
float Evaluate(Ease ease, float t);

using TweenCallback = std::function<void()>;

class Tween : public std::enable_shared_from_this<Tween> {
  public:
    static constexpr const char* kScriptName = "TweenKit.Tween";
    using Ptr = std::shared_ptr<Tween>;

    virtual ~Tween() = default;

    // ---- settings; each returns the tween for chaining ----
    Ptr SetEase(Ease ease);
    Ptr SetDelay(float seconds);
    // -1 loops forever.
    Ptr SetLoops(int loops, std::optional<LoopType> type);
    Ptr SetId(std::string id);
    // Whether the tween runs on unscaled time.
    Ptr SetUpdate(bool independentUpdate);
    Ptr SetAutoKill(bool autoKill);
    Ptr OnStart(TweenCallback f);
    Ptr OnUpdate(TweenCallback f);
    Ptr OnStepComplete(TweenCallback f);
    Ptr OnComplete(TweenCallback f);
    Ptr OnKill(TweenCallback f);

    // ---- control ----
    void Play();
    void Pause();
    // Back to the start, playing.
    void Restart();
    // Jumps to the end (a tween that loops forever ends its current loop).
    void Complete();
    // Stops for good; with `complete`, jumps to the end first.
    void Kill(std::optional<bool> complete);

    bool IsPlaying() const { return playing_ && !killed_; }
    bool IsActive() const { return !killed_; }
    bool IsComplete() const { return completed_; }
    float Duration() const { return duration_; }
    float Delay() const { return delay_; }
    int Loops() const { return loops_; }
    int CompletedLoops() const { return completedLoops_; }
    float Elapsed() const { return static_cast<float>(elapsed_); }
    const std::string& Id() const { return id_; }
    Ease GetEase() const { return ease_; }
    bool independentUpdate() const { return independent_; }

    // The time from its start (delay included) to its end; one loop for a tween that loops forever.
    double TotalDuration() const;
    // Moves to `time` since the tween's start (delay included) and applies the value there,
    // raising the callbacks that the move passes.
    void Goto(double time);
    // One frame step of `dt` seconds (the hub's).
    void Step(double dt) { Goto(elapsed_ + dt); }
    bool inSequence() const { return inSequence_; }

    template <class D>
    static void Describe(D& d) {
        using T = Tween;
        d.template method<&T::SetEase>("SetEase");
        d.template method<&T::SetDelay>("SetDelay");
        d.template method<&T::SetLoops>("SetLoops");
        d.template method<&T::SetId>("SetId");
        d.template method<&T::SetUpdate>("SetUpdate");
        d.template method<&T::SetAutoKill>("SetAutoKill");
        d.template method<&T::OnStart>("OnStart");
        d.template method<&T::OnUpdate>("OnUpdate");
        d.template method<&T::OnStepComplete>("OnStepComplete");
        d.template method<&T::OnComplete>("OnComplete");
        d.template method<&T::OnKill>("OnKill");
        d.template method<&T::Play>("Play");
        d.template method<&T::Pause>("Pause");
        d.template method<&T::Restart>("Restart");
        d.template method<&T::Complete>("Complete");
        d.template method<&T::Kill>("Kill");
        d.template method<&T::IsPlaying>("IsPlaying");
        d.template method<&T::IsActive>("IsActive");
        d.template method<&T::IsComplete>("IsComplete");
        d.template method<&T::Duration>("Duration");
        d.template method<&T::Elapsed>("Elapsed");
        d.template method<&T::CompletedLoops>("CompletedLoops");
        d.template property<&T::Id>("id");
    }

  protected:
    Tween() = default;
    explicit Tween(float duration);
    // Called once, when the tween first moves past its delay (a value tween reads its start then).
    virtual void Begin() {}
    // Applies the tween at `position` seconds into one loop (0 to duration), read forwards.
    virtual void Apply(double position) = 0;
    // Whether the tween may go on (a value tween whose target has gone may not).
    virtual bool Alive() const { return true; }
    Ptr Self() { return shared_from_this(); }

    float duration_ = 0;
    Ease ease_ = Ease::OutQuad;

  private:
    friend class Sequence;
    friend class TweenHub;
    void Raise(const TweenCallback& f);
    void Finish();
    // Drops the callbacks (and the script functions they hold).
    void Release();

    float delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    std::string id_;
    bool independent_ = false;
    bool autoKill_ = true;
    bool playing_ = true;
    bool started_ = false;
    bool completed_ = false;
    bool killed_ = false;
    bool inSequence_ = false;
    int completedLoops_ = 0;
    double elapsed_ = 0;
    TweenCallback onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;
};

// A tween of one value between a start and an end.
class Tweener : public Tween {
  public:
    static constexpr const char* kScriptName = "TweenKit.Tweener";

    template <class D>
    static void Describe(D& d) {
        d.template base<Tween>();
    }

  protected:
    using Tween::Tween;
};

// Tweens played one after another or side by side on one timeline.
class Sequence : public Tween {
  public:
    static constexpr const char* kScriptName = "TweenKit.Sequence";

    static std::shared_ptr<Sequence> Create();

    // Each returns the sequence. A tween already in a sequence, killed or the sequence itself is
    // refused with common::ArgumentException.
    Ptr Append(const Ptr& tween);
    Ptr Join(const Ptr& tween);
    Ptr Insert(float at, const Ptr& tween);
    Ptr AppendInterval(float seconds);
    Ptr AppendCallback(TweenCallback f);
    Ptr InsertCallback(float at, TweenCallback f);

    template <class D>
    static void Describe(D& d) {
        using T = Sequence;
        d.template base<Tween>();
        d.template method<&T::Append>("Append");
        d.template method<&T::Join>("Join");
        d.template method<&T::Insert>("Insert");
        d.template method<&T::AppendInterval>("AppendInterval");
        d.template method<&T::AppendCallback>("AppendCallback");
        d.template method<&T::InsertCallback>("InsertCallback");
    }

  protected:
    void Apply(double position) override;

  private:
    Sequence();
    struct Entry {
        double at;
        Ptr tween;  // null for a callback
        TweenCallback callback;
    };
    void Add(double at, Ptr tween);
    std::vector<Entry> entries_;
    double lastStart_ = 0;
    double position_ = -1;  // before the start: a callback at 0 fires on the first step
};

}  // namespace TweenKit
