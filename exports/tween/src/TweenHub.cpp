/*
 * Steps a shared list of tweens once per frame and supplies the interpolation and object bindings
 * they use. Adding a tween creates the driver object if there is none; its Update passes both
 * frame times to TweenHub::Update, which moves each playing tween and then removes the killed ones
 * and those that a sequence has taken over. Killing by id or in bulk follows the same pattern of
 * walking a copy and cleaning up afterwards. The shortcuts wrap an engine handle in a getter, a
 * setter and a liveness check and pass them to ValueTween::Make. The state has no lock, so calls
 * from different threads must not overlap.
 */
#include "tween/TweenHub.h"

#include <algorithm>
#include <cmath>

#include "common/Errors.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace TweenKit {

namespace {

// Drives the hub once per frame from a kept object.
class TweenDriver : public engine::Behaviour {
  public:
    static constexpr const char* kObjectName = "TweenKit.TweenHub";

  protected:
    void Update() override { TweenHub::Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); }
};

// The list holds shared ownership, so a tween plays on even when its creator keeps no reference to
// it.
struct HubState {
    std::vector<Tween::Ptr> tweens;
    engine::Handle<TweenDriver> driver;
    float timeScale = 1;
    Ease defaultEase = Ease::OutQuad;
};

// Built on the first call, so code that runs during static initialisation can use the hub as well.
HubState& Hub() {
    static HubState hub;
    return hub;
}

void EnsureDriver() {
    HubState& hub = Hub();
    // A handle that tests false means that no driver has been made or that it is gone. The next
    // Add then makes a new one, which also takes up the tweens still in the list.
    if (hub.driver) return;
    auto go = engine::SceneObject::Create(TweenDriver::kObjectName);
    engine::Object::KeepAcrossScenes(go);
    hub.driver = go->AddComponent<TweenDriver>();
}

// Paused tweens stay, as do completed ones with autoKill off, so that Play or Restart can take
// them up again. Callers walk a copy of the list, so erasing here does not disturb a walk.
void DropKilled() {
    std::erase_if(Hub().tweens, [](const Tween::Ptr& t) { return !t->IsActive() || t->inSequence(); });
}

template <class Match>
int KillWhere(std::optional<bool> complete, Match match) {
    const std::vector<Tween::Ptr> tweens = Hub().tweens;
    int killed = 0;
    for (const Tween::Ptr& t : tweens) {
        // Tested at each tween's turn: a callback raised by an earlier kill may have killed this
        // one or put it in a sequence, and it is then not counted. Children of a sequence are left
        // to their sequence.
        if (!t->IsActive() || t->inSequence() || !match(*t)) continue;
        t->Kill(complete);
        ++killed;
    }
    DropKilled();
    return killed;
}

}  // namespace

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
double Lerp(double a, double b, float t) {
    return a + (b - a) * static_cast<double>(t);
}
engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)};
}
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
// Spherical interpolation, which turns at an even rate as t grows.
engine::Quaternion Lerp(engine::Quaternion a, engine::Quaternion b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. A negative dot means the long way
    // round, so b is flipped.
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    // For rotations less than about 3.6 degrees apart, sin(theta) is close to 0 and dividing by it
    // would lose precision. A straight blend, normalised back to unit length, is close enough
    // there.
    if (dot > 0.9995f) {
        return engine::Quaternion(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t))
            .normalized();
    }
    const float theta = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(theta);
    // The weights follow the angle between the quaternions, which is half the turn. For rotations
    // 90 degrees apart theta is 45 degrees, and t = 0.5 gives both weights 0.3827 / 0.7071, about
    // 0.541.
    const float wa = std::sin((1 - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Expects a tween that is not null and not yet in the list; one added twice would be stepped twice
// per frame.
void TweenHub::Add(const Tween::Ptr& tween) {
    EnsureDriver();
    Hub().tweens.push_back(tween);
}

void TweenHub::Update(float deltaTime, float unscaledDeltaTime) {
    HubState& hub = Hub();
    // A copy: callbacks add and kill tweens while the step runs.
    const std::vector<Tween::Ptr> tweens = hub.tweens;
    for (const Tween::Ptr& t : tweens) {
        // Checked here and not when the copy is made, so a tween paused, killed or put in a
        // sequence by an earlier callback is skipped in this same frame.
        if (!t->IsPlaying() || t->inSequence()) continue;
        // timeScale multiplies both clocks, so it slows tweens on unscaled time too: a frame of
        // 0.02 s at timeScale 0.5 moves either kind by 0.01 s.
        t->Step(static_cast<double>(t->independentUpdate() ? unscaledDeltaTime : deltaTime) * hub.timeScale);
    }
    DropKilled();
}

std::shared_ptr<Sequence> TweenHub::NewSequence() {
    return Sequence::Create();
}

std::shared_ptr<ValueTween<float>> TweenHub::ToFloat(ValueTween<float>::Getter g, ValueTween<float>::Setter s,
                                                     float end, float duration) {
    return ValueTween<float>::To(std::move(g), std::move(s), end, duration);
}
std::shared_ptr<ValueTween<engine::Vector2>> TweenHub::ToVector2(ValueTween<engine::Vector2>::Getter g,
                                                                 ValueTween<engine::Vector2>::Setter s,
                                                                 engine::Vector2 end, float duration) {
    return ValueTween<engine::Vector2>::To(std::move(g), std::move(s), end, duration);
}
std::shared_ptr<ValueTween<engine::Vector3>> TweenHub::ToVector3(ValueTween<engine::Vector3>::Getter g,
                                                                 ValueTween<engine::Vector3>::Setter s,
                                                                 engine::Vector3 end, float duration) {
    return ValueTween<engine::Vector3>::To(std::move(g), std::move(s), end, duration);
}
std::shared_ptr<ValueTween<engine::Color>> TweenHub::ToColor(ValueTween<engine::Color>::Getter g,
                                                             ValueTween<engine::Color>::Setter s,
                                                             engine::Color end, float duration) {
    return ValueTween<engine::Color>::To(std::move(g), std::move(s), end, duration);
}
std::shared_ptr<ValueTween<engine::Quaternion>> TweenHub::ToQuaternion(
    ValueTween<engine::Quaternion>::Getter g, ValueTween<engine::Quaternion>::Setter s,
    engine::Quaternion end, float duration) {
    return ValueTween<engine::Quaternion>::To(std::move(g), std::move(s), end, duration);
}

int TweenHub::KillAll(std::optional<bool> complete) {
    return KillWhere(complete, [](const Tween&) { return true; });
}

int TweenHub::Kill(const std::string& id, std::optional<bool> complete) {
    return KillWhere(complete, [&](const Tween& t) { return t.Id() == id; });
}

int TweenHub::PlayingCount() {
    return static_cast<int>(std::count_if(Hub().tweens.begin(), Hub().tweens.end(), [](const Tween::Ptr& t) {
        return t->IsPlaying() && !t->inSequence();
    }));
}

// Unlike PlayingCount, includes paused tweens and completed ones that were not killed.
int TweenHub::ActiveCount() {
    return static_cast<int>(std::count_if(Hub().tweens.begin(), Hub().tweens.end(), [](const Tween::Ptr& t) {
        return t->IsActive() && !t->inSequence();
    }));
}

float TweenHub::timeScale() {
    return Hub().timeScale;
}
void TweenHub::SetTimeScale(float scale) {
    // A negative scale becomes 0, and NaN or infinity becomes 1. At 0 the tweens hold still but
    // are still stepped, so onUpdate goes on being raised for those past their delay.
    Hub().timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}
Ease TweenHub::defaultEase() {
    return Hub().defaultEase;
}
void TweenHub::SetDefaultEase(Ease ease) {
    Hub().defaultEase = ease;
}

void TweenHub::Reset() {
    HubState& hub = Hub();
    // Taken out of the hub before the kills, so an onKill callback that calls KillAll does not
    // find these tweens again.
    const std::vector<Tween::Ptr> tweens = std::move(hub.tweens);
    hub.tweens.clear();
    for (const Tween::Ptr& t : tweens) t->Kill(false);
    if (hub.driver) engine::Object::DestroyImmediate(hub.driver->sceneObject());
    // Cleared so that the next Add creates a fresh driver.
    hub.driver = {};
    hub.timeScale = 1;
    hub.defaultEase = Ease::OutQuad;
}

// ---- shortcuts ----

namespace {

// Captures a copy of the handle, so the check does not depend on the caller's variable. It serves
// both the transform and the graphic handles.
template <class H>
std::function<bool()> AliveOf(const H& h) {
    return [h] { return static_cast<bool>(h); };
}

}  // namespace

std::shared_ptr<ValueTween<engine::Vector3>> TweenShortcuts::DOMove(TransformRef t, engine::Vector3 to,
                                                                    float duration) {
    if (!t) throw common::NullReferenceException();
    // The lambdas do not test the handle themselves; they rely on Goto asking the alive check at
    // the top of each move.
    return ValueTween<engine::Vector3>::Make([t] { return t->position(); },
                                             [t](engine::Vector3 v) { t->SetPosition(v); }, to, duration,
                                             AliveOf(t));
}

// Works in the parent's space, where DOMove uses world space. Nothing stops two tweens from
// driving one transform: both write, and the later one in the hub's list has the last word each
// frame.
std::shared_ptr<ValueTween<engine::Vector3>> TweenShortcuts::DOLocalMove(TransformRef t, engine::Vector3 to,
                                                                         float duration) {
    if (!t) throw common::NullReferenceException();
    return ValueTween<engine::Vector3>::Make([t] { return t->localPosition(); },
                                             [t](engine::Vector3 v) { t->SetLocalPosition(v); }, to, duration,
                                             AliveOf(t));
}

std::shared_ptr<ValueTween<engine::Vector3>> TweenShortcuts::DOScale(TransformRef t, engine::Vector3 to,
                                                                     float duration) {
    if (!t) throw common::NullReferenceException();
    return ValueTween<engine::Vector3>::Make([t] { return t->localScale(); },
                                             [t](engine::Vector3 v) { t->SetLocalScale(v); }, to, duration,
                                             AliveOf(t));
}

// The angles become one quaternion, so the turn takes the shorter arc and whole turns vanish. From
// no rotation, 270 degrees about one axis turns 90 degrees the other way, and 360 does not move at
// all.
std::shared_ptr<ValueTween<engine::Quaternion>> TweenShortcuts::DORotate(TransformRef t,
                                                                         engine::Vector3 euler,
                                                                         float duration) {
    if (!t) throw common::NullReferenceException();
    return ValueTween<engine::Quaternion>::Make([t] { return t->rotation(); },
                                                [t](engine::Quaternion q) { t->SetRotation(q); },
                                                engine::Quaternion::Euler(euler), duration, AliveOf(t));
}

// Drives all four channels, alpha included, so it competes with a DOFade on the same graphic.
std::shared_ptr<ValueTween<engine::Color>> TweenShortcuts::DOColor(GraphicRef g, engine::Color to,
                                                                   float duration) {
    if (!g) throw common::NullReferenceException();
    return ValueTween<engine::Color>::Make(
        [g] { return g->color(); }, [g](engine::Color c) { g->SetColor(c); }, to, duration, AliveOf(g));
}

std::shared_ptr<ValueTween<float>> TweenShortcuts::DOFade(GraphicRef g, float alpha, float duration) {
    if (!g) throw common::NullReferenceException();
    return ValueTween<float>::Make([g] { return g->color().a; },
                                   [g](float a) {
                                       // Reads the colour afresh on each step and replaces only
                                       // its alpha, so red, green and blue set elsewhere during
                                       // the fade are kept.
                                       engine::Color c = g->color();
                                       c.a = a;
                                       g->SetColor(c);
                                   },
                                   alpha, duration, AliveOf(g));
}

}  // namespace TweenKit
