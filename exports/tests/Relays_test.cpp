// Relay components raise their script callbacks when the engine's events reach them.
#include "exports/Relays.h"
#include "ExportsFixture.h"
#include "engine/SceneObject.h"

namespace exports {
namespace {

using RelaysTest = testing::ExportsFixture;

TEST_F(RelaysTest, EachEventRaisesItsCallbackWithTheRelaysObject) {
    auto go = engine::SceneObject::Create("button");
    Kaltrin::Lua::Inst()->state().SetItem("go", go);
    // No relay is added from C++ here: Get attaches one when the object has none, which is why
    // GetComponent finds them below, and a second Get returns the same relay. The handlers made by
    // note append "name:object", plus the other object's name when one is passed.
    Run(R"(
        got = {}
        local function note(name) return function(obj, other) got[#got + 1] = name .. ':' .. obj.name .. (other and (':' .. other.name) or '') end end
        local t = EventTriggerListener.Get(go)
        t.onClick = note('click') t.onDrag = note('drag') t.onSubmit = note('submit')
        local p = OnPressListener.Get(go)
        p.onPress = note('press') p.onRelease = note('release') p.onClick = note('pclick') p.onCancel = note('cancel')
        local l = Kaltrin.EventListener.Get(go)
        l.onTriggerEnter = note('trigger')
        same = EventTriggerListener.Get(go) == t
    )");
    const PointerEventData at{{1, 2}};
    go->GetComponent<EventTriggerListener>()->OnPointerClick(at);
    go->GetComponent<EventTriggerListener>()->OnDrag(at);
    go->GetComponent<EventTriggerListener>()->OnSubmit();
    go->GetComponent<EventTriggerListener>()->OnScroll(at);  // no callback set: nothing
    // Down followed by up gives press, release and click, while down followed by exit gives press
    // and cancel, with neither release nor click.
    auto press = go->GetComponent<OnPressListener>();
    press->OnPointerDown(at);
    press->OnPointerUp(at);
    press->OnPointerDown(at);
    press->OnPointerExit(at);
    // This is the one event here that carries a second object, so its entry reads
    // "trigger:button:ball".
    go->GetComponent<Kaltrin::EventListener>()->OnTriggerEnter(engine::SceneObject::Create("ball"));
    EXPECT_EQ(Eval<std::string>("table.concat(got, ' ')"),
              "click:button drag:button submit:button press:button release:button pclick:button press:button "
              "cancel:button trigger:button:ball");
    EXPECT_TRUE(Eval<bool>("same"));
}

TEST_F(RelaysTest, ALongPressIsNoClickAndACallbackMayDestroyItsObject) {
    auto go = engine::SceneObject::Create("pad");
    Kaltrin::Lua::Inst()->state().SetItem("go", go);
    // A press counts as long after 0.3 s. The two frames of 0.2 s below bring it to 0.2 and then
    // 0.4, so the long press is raised in the second frame while the pointer is still down.
    Run(R"(
        got = {}
        local p = Kaltrin.PointerEventListener.Get(go)
        p.duration = 0.3
        p.onDown = function(obj, pos) got[#got + 1] = 'down' .. pos.x end
        p.onLongPress = function() got[#got + 1] = 'long' end
        p.onClick = function() got[#got + 1] = 'click' Engine.Object.DestroyImmediate(go) end
    )");
    auto listener = go->GetComponent<Kaltrin::PointerEventListener>();
    listener->OnPointerDown({{7, 0}});
    Frame(0.2);
    Frame(0.2);
    listener->OnPointerUp({});
    listener->OnPointerClick({});  // after a long press: no click
    // A new press clears the long press before it, so the click that follows counts again.
    listener->OnPointerDown({{8, 0}});
    // The handler destroys the object that owns the running listener, so the call has to return
    // without needing that object afterwards.
    listener->OnPointerClick({});  // destroys the object from inside the callback
    EXPECT_EQ(Eval<std::string>("table.concat(got, ' ')"), "down7 long down8 click");
    // The reference still held here tests as false once its object is destroyed.
    EXPECT_FALSE(go);
}

TEST_F(RelaysTest, APasserHandsTheClickToTheRelayBelow) {
    auto parent = engine::SceneObject::Create("panel");
    auto child = engine::SceneObject::Create("overlay");
    // The passer sits on the child and the callback on the parent, so this link is the path by
    // which the click gets from one to the other.
    child->transform()->SetParent(parent->transform(), false);
    Kaltrin::Lua::Inst()->state().SetItem("panel", parent);
    Run("clicks = 0 EventTriggerListener.Get(panel).onClick = function() clicks = clicks + 1 end");
    auto passer = child->AddComponent<PointerClickEventPasser>();
    // The result tells whether the click was handed on. With passEvent off the second call returns
    // false and leaves the count at 1.
    EXPECT_TRUE(passer->OnPointerClick({}));
    passer->passEvent = false;
    EXPECT_FALSE(passer->OnPointerClick({}));
    EXPECT_EQ(Eval<int>("clicks"), 1);
}

}  // namespace
}  // namespace exports
