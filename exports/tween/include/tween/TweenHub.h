/*
 * Builds tweens that read a start value from a getter when they first pass their delay, then hand
 * one interpolated value per step to a setter. The hub's typed factories and the object shortcuts
 * all end in ValueTween::Make, which takes the hub's default ease and registers the tween, so what
 * they return is already playing. The hub's list, time scale and default ease form one static
 * state shared by every caller. On each frame the hub steps a tween through Goto, which calls back
 * into the Alive, Begin and Apply overrides defined here.
 */
#pragma once
// Value tweens, the hub that drives them, and shortcuts that tween engine objects.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "tween/Tween.h"

namespace TweenKit {

// Names each tweenable type for scripts; the primary template is left undefined, so kScriptName
// has no value for other types. A new value type needs a specialisation here and a Lerp overload
// for ValueTween::Apply to pick.
template <class T>
struct ValueTraits;
template <>
struct ValueTraits<float> {
    static constexpr const char* kName = "ValueTween_float";
};
template <>
struct ValueTraits<double> {
    static constexpr const char* kName = "ValueTween_double";
};
template <>
struct ValueTraits<engine::Vector2> {
    static constexpr const char* kName = "ValueTween_Vector2";
};
template <>
struct ValueTraits<engine::Vector3> {
    static constexpr const char* kName = "ValueTween_Vector3";
};
template <>
struct ValueTraits<engine::Color> {
    static constexpr const char* kName = "ValueTween_Color";
};
template <>
struct ValueTraits<engine::Quaternion> {
    static constexpr const char* kName = "ValueTween_Quaternion";
};

// Between a and b at t (0 to 1; eases that overshoot give t outside it). Rotations take the
// shorter arc.
float Lerp(float a, float b, float t);
double Lerp(double a, double b, float t);
engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float t);
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t);
engine::Color Lerp(engine::Color a, engine::Color b, float t);
engine::Quaternion Lerp(engine::Quaternion a, engine::Quaternion b, float t);

// Tweens a value from what `getter` gives when the tween starts to `endValue`, handing each
// step's value to `setter`.
template <class T>
class ValueTween : public Tweener {
  public:
    static constexpr const char* kScriptName = ValueTraits<T>::kName;
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    // A playing tween, driven by the hub. `alive` (optional) tells whether the target still exists.
    static std::shared_ptr<ValueTween> To(Getter getter, Setter setter, T endValue, float duration);
    // To with a liveness check added. Use this one when the getter and setter reach into an object
    // that may be destroyed while the tween runs.
    static std::shared_ptr<ValueTween> Make(Getter getter, Setter setter, T endValue, float duration,
                                            std::function<bool()> alive);

    // Begin overwrites this from the getter, so a value written before the start lasts only when
    // the getter is empty.
    T startValue{};
    T endValue{};

    // Takes effect at the next step and leaves startValue alone, so the value can jump. A linear
    // tween from 0 to 10 stands at 5 halfway; with the end changed to 20 at that moment, the same
    // position gives 10.
    Ptr ChangeEndValue(T value) {
        endValue = value;
        return Self();
    }

    template <class D>
    static void Describe(D& d) {
        d.template base<Tweener>();
        d.template staticMethod<&ValueTween::ToScript>("To");
        d.template field<&ValueTween::startValue>("startValue");
        d.template field<&ValueTween::endValue>("endValue");
        d.template method<&ValueTween::ChangeEndValue>("ChangeEndValue");
    }

  protected:
    // Reading the start here and not in Make lets a delayed tween leave from where its target is
    // once the delay is over. Later loops reuse the same startValue; only a start after Restart
    // reads the getter again.
    void Begin() override {
        if (getter_) startValue = getter_();
    }
    // A zero duration counts as t = 1, which avoids the division and lands on the end value. With
    // duration 2, position 0.5 and OutQuad, t is 0.25 and the eased value 0.4375, so a tween from
    // 0 to 10 writes 4.375.
    void Apply(double position) override {
        const float t = duration_ > 0 ? static_cast<float>(position / duration_) : 1.0f;
        if (setter_) setter_(Lerp(startValue, endValue, Evaluate(ease_, t)));
    }
    // Goto asks this before each move. Once it answers false the tween is killed without calling
    // the getter or the setter; an empty alive_ counts as alive.
    bool Alive() const override { return !alive_ || alive_(); }

  private:
    ValueTween(float duration) : Tweener(duration) {}
    static std::shared_ptr<ValueTween> ToScript(Getter getter, Setter setter, T endValue, float duration) {
        return To(std::move(getter), std::move(setter), endValue, duration);
    }
    // Either may be empty: without a getter startValue stays as it is, and without a setter Apply
    // writes nothing.
    Getter getter_;
    Setter setter_;
    std::function<bool()> alive_;
};

class TweenHub {
  public:
    static constexpr const char* kScriptName = "TweenKit.TweenHub";

    // Starts driving a tween (a new tween is added by its creator).
    static void Add(const Tween::Ptr& tween);
    // One frame: every playing tween moves by the frame's time (scaled by timeScale; unscaled for
    // tweens set to independent update).
    static void Update(float deltaTime, float unscaledDeltaTime);

    static std::shared_ptr<Sequence> NewSequence();
    // The factories from here to ToQuaternion go through ValueTween::To and so carry no liveness
    // check.
    static std::shared_ptr<ValueTween<float>> ToFloat(ValueTween<float>::Getter g,
                                                      ValueTween<float>::Setter s, float end, float duration);
    static std::shared_ptr<ValueTween<engine::Vector2>> ToVector2(ValueTween<engine::Vector2>::Getter g,
                                                                  ValueTween<engine::Vector2>::Setter s,
                                                                  engine::Vector2 end, float duration);
    static std::shared_ptr<ValueTween<engine::Vector3>> ToVector3(ValueTween<engine::Vector3>::Getter g,
                                                                  ValueTween<engine::Vector3>::Setter s,
                                                                  engine::Vector3 end, float duration);
    static std::shared_ptr<ValueTween<engine::Color>> ToColor(ValueTween<engine::Color>::Getter g,
                                                              ValueTween<engine::Color>::Setter s,
                                                              engine::Color end, float duration);
    static std::shared_ptr<ValueTween<engine::Quaternion>> ToQuaternion(
        ValueTween<engine::Quaternion>::Getter g, ValueTween<engine::Quaternion>::Setter s,
        engine::Quaternion end, float duration);

    // Each returns how many tweens it killed.
    static int KillAll(std::optional<bool> complete);
    static int Kill(const std::string& id, std::optional<bool> complete);
    // Both counts take a sequence as one tween and leave out its children.
    static int PlayingCount();
    static int ActiveCount();

    static float timeScale();
    static void SetTimeScale(float scale);
    static Ease defaultEase();
    // Read once, when a value tween is made: a change here leaves existing tweens as they are, and
    // SetEase on a tween still overrides it.
    static void SetDefaultEase(Ease ease);

    // Forgets every tween and the settings (tests).
    static void Reset();

    template <class D>
    static void Describe(D& d) {
        using T = TweenHub;
        d.template staticMethod<&T::NewSequence>("Sequence");
        // Scripts see the five typed factories under the single name To; double has no factory
        // here.
        d.template staticMethod<&T::ToFloat, &T::ToVector2, &T::ToVector3, &T::ToColor, &T::ToQuaternion>(
            "To");
        d.template staticMethod<&T::KillAll>("KillAll");
        d.template staticMethod<&T::Kill>("Kill");
        d.template staticMethod<&T::PlayingCount>("PlayingCount");
        d.template staticMethod<&T::ActiveCount>("ActiveCount");
        d.template staticProperty<&T::timeScale, &T::SetTimeScale>("timeScale");
        d.template staticProperty<&T::defaultEase, &T::SetDefaultEase>("defaultEase");
        d.template constructor<>();
    }
};

// Tweens of engine objects; a tween whose object has been destroyed is killed.
class TweenShortcuts {
  public:
    static constexpr const char* kScriptName = "TweenKit.TweenShortcuts";
    using TransformRef = engine::Handle<engine::Transform>;
    using GraphicRef = engine::Handle<engine::Graphic>;

    // Like the other shortcuts, throws NullReferenceException at the call when the handle tests
    // false. If the object goes away later, the tween is killed at its next step instead.
    static std::shared_ptr<ValueTween<engine::Vector3>> DOMove(TransformRef t, engine::Vector3 to,
                                                               float duration);
    static std::shared_ptr<ValueTween<engine::Vector3>> DOLocalMove(TransformRef t, engine::Vector3 to,
                                                                    float duration);
    static std::shared_ptr<ValueTween<engine::Vector3>> DOScale(TransformRef t, engine::Vector3 to,
                                                                float duration);
    // To the rotation given as Euler angles.
    static std::shared_ptr<ValueTween<engine::Quaternion>> DORotate(TransformRef t, engine::Vector3 euler,
                                                                    float duration);
    static std::shared_ptr<ValueTween<engine::Color>> DOColor(GraphicRef g, engine::Color to, float duration);
    static std::shared_ptr<ValueTween<float>> DOFade(GraphicRef g, float alpha, float duration);

    template <class D>
    static void Describe(D& d) {
        using T = TweenShortcuts;
        d.template staticMethod<&T::DOMove>("DOMove");
        d.template staticMethod<&T::DOLocalMove>("DOLocalMove");
        d.template staticMethod<&T::DOScale>("DOScale");
        d.template staticMethod<&T::DORotate>("DORotate");
        d.template staticMethod<&T::DOColor>("DOColor");
        d.template staticMethod<&T::DOFade>("DOFade");
    }
};

template <class T>
std::shared_ptr<ValueTween<T>> ValueTween<T>::Make(Getter getter, Setter setter, T endValue, float duration,
                                                   std::function<bool()> alive) {
    // The private constructor rules out make_shared. The shared_ptr must own the tween before
    // SetEase runs, because Self() throws on an object that no shared_ptr owns.
    std::shared_ptr<ValueTween> t(new ValueTween(duration));
    t->getter_ = std::move(getter);
    t->setter_ = std::move(setter);
    t->alive_ = std::move(alive);
    t->endValue = endValue;
    t->SetEase(TweenHub::defaultEase());
    // The hub now shares ownership, so the caller may drop the result. A tween made inside a
    // callback of the hub's step gets its own first step on the next frame, since the hub is
    // walking a copy of its list.
    TweenHub::Add(t);
    return t;
}

template <class T>
std::shared_ptr<ValueTween<T>> ValueTween<T>::To(Getter getter, Setter setter, T endValue, float duration) {
    return Make(std::move(getter), std::move(setter), endValue, duration, nullptr);
}

}  // namespace TweenKit
