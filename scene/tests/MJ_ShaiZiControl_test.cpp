/*
 * Steps a dice roll through its whole life: a resting sprite at start, a looping animation chosen
 * by elapsed time, the two result faces shown 0.25 s after SetShaiZiNum, and the dice destroyed
 * 1.25 s after it. The fixture builds the dice and, under a separate root, the lookup that
 * supplies the face sprites. Both delays run on timers, so the tests advance frames to reach them.
 * Parameterised suites then remove one piece at a time, or destroy the dice midway, to pin down
 * the order of the steps and where they stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SceneClasses.h"
#include "SceneFixture.h"
#include "common/testing/CaseName.h"
#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "host/HelperTimer.h"
#include "host/ImageTitle.h"
#include "host/Lua.h"
#include "scene/MJ_ShaiZiControl.h"

namespace scene {
namespace {

using engine::Handle;
using engine::Image;
using engine::SceneObject;
using engine::Sprite;

using common::testing::CaseName;
// Test names may hold only letters, digits and underscores, so texts such as "no Ani" are
// converted first.
constexpr auto kCaseName = [](const auto& info) { return CaseName(info.param.what); };

Handle<SceneObject> Child(const Handle<SceneObject>& parent, const std::string& name) {
    Handle<SceneObject> go = SceneObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
}

// The members are public because the cases' breakIt functions are plain lambdas outside the class
// and reach into the fixture.
class DiceTest : public testing::SceneFixture {
  public:
    void SetUp() override {
        SceneFixture::SetUp();
        // The faces' lookup sits deep in another root object.
        Handle<SceneObject> holder = Child(Child(SceneObject::Create("Table"), "Atlas"), "MJ_Other_Img");
        faces = holder->AddComponent<Kaltrin::ImageTitle>();
        for (int i = 1; i <= 6; ++i)
            faces->Images.push_back(Sprite::Create("num_" + std::to_string(i), 40, 40));

        root = SceneObject::Create("ShaiZi");
        ani = Child(root, "Ani")->AddComponent<Image>();
        ani->SetSprite(Sprite::Create("ani_rest", 120, 90));
        result = Child(root, "Result");
        face1 = Child(result, "Shaizi1")->AddComponent<Image>();
        face2 = Child(result, "Shaizi2")->AddComponent<Image>();
        dice = root->AddComponent<MJ_ShaiZiControl>();
        // Widths of 10 to 17, all far from the resting sprite's 120 by 90, so a roll that resized
        // the image would be seen.
        for (int i = 0; i < 8; ++i)
            dice->Sprites.push_back(Sprite::Create("roll_" + std::to_string(i), 10 + i, 10));
        // Ten sprites a second: the index moves on every 0.1 s, and the eight sprites repeat after
        // 0.8 s.
        dice->speed = 10;
        dice->Root = root;
        dice->Shaizi1 = face1->sceneObject();
        dice->Shaizi2 = face2->sceneObject();
    }
    // Frames of 0.05 s, exact on the wall clock's ticks.
    void Run(double seconds) {
        // Rounds instead of truncating, because 0.3 / 0.05 comes out just below 6 in double and a
        // plain cast would run five frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05)); ++i) Frame(0.05);
    }
    Handle<Sprite> Face(int n) const { return faces->Get("num_" + std::to_string(n)); }
    // Needs both halves: the animation shown and the result hidden. A half-done switch counts as
    // neither rolling nor finished.
    bool Rolling() const { return ani->sceneObject()->activeSelf() && !result->activeSelf(); }

    Handle<Kaltrin::ImageTitle> faces;
    Handle<SceneObject> root, result;
    Handle<Image> ani, face1, face2;
    Handle<MJ_ShaiZiControl> dice;
};

TEST(DiceFrameIndex, FollowsTheTimeSinceStartTruncated) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float time, speed;
        std::size_t frames;
        std::optional<std::size_t> index;
    };
    // The index is the truncated product modulo the number of frames, so 23 over 8 gives 7, and
    // the capped 2^31 - 1 also leaves 7. There is no index for an empty list, a negative product
    // or NaN. The last case gets its NaN from 0 times infinity.
    for (const Case& c : {
             Case{2.35f, 10, 8, 7},  // 23.5 truncates to 23
             Case{2.4f, 10, 8, 0},   // 24
             Case{0, 10, 8, 0},
             Case{0.99f, 1, 8, 0},
             Case{5, 0, 8, 0},
             Case{2.35f, 10, 1, 0},
             Case{1e6f, 1e6f, 8, 7},  // beyond 32 bits: the largest int, 2^31 - 1
             Case{2.35f, 10, 0, std::nullopt},
             Case{2.35f, -10, 8, std::nullopt},
             Case{2.35f, kNaN, 8, std::nullopt},
             Case{0, kInf, 8, std::nullopt},
         }) {
        EXPECT_EQ(MJ_ShaiZiControl::FrameIndex(c.time, c.speed, c.frames), c.index)
            << c.time << " s × " << c.speed << " over " << c.frames;
    }
}

TEST_F(DiceTest, StartShowsTheRestingSpriteAtItsSizeAndHidesTheResult) {
    Frame(0.02);
    EXPECT_FALSE(result->activeSelf());
    EXPECT_TRUE(ani->sceneObject()->activeSelf());
    // Sized to the sprite present at start; the roll's frames never resize it.
    EXPECT_EQ(ani->size(), engine::Vector2(120, 90));
    // Long enough at ten sprites a second to pass through all eight.
    Run(1);
    EXPECT_EQ(ani->size(), engine::Vector2(120, 90));
}

// The index comes from the total time, not from a count of frames: one long frame of 2.35 s lands
// on 23, and 23 modulo 8 is 7. A further 0.05 s makes 24, which wraps to 0.
TEST_F(DiceTest, EveryFrameSetsTheSpriteOfTheTimeSinceStart) {
    Frame(2.35);
    EXPECT_EQ(ani->sprite(), dice->Sprites[7]);
    // Set again in every frame, also when the index stays.
    ani->SetSprite({});
    // A frame of zero length keeps the time and so the index, yet the cleared sprite must come
    // back.
    Frame(0);
    EXPECT_EQ(ani->sprite(), dice->Sprites[7]);
    Frame(0.05);
    EXPECT_EQ(ani->sprite(), dice->Sprites[0]);
}

TEST_F(DiceTest, NoFramesOrANegativeRateLeaveTheImageAlone) {
    engine::LogCapture log;
    const Handle<Sprite> resting = ani->sprite();
    // The unary plus turns each lambda into a plain function pointer. Without it the two have
    // different types and the list could not be deduced.
    for (auto change :
         {+[](MJ_ShaiZiControl& d) { d.Sprites.clear(); }, +[](MJ_ShaiZiControl& d) { d.speed = -10; }}) {
        change(*dice);
        Run(0.5);
        EXPECT_EQ(ani->sprite(), resting);
        // Puts back a working setup before the next change. The frame then rolls again and
        // replaces the sprite, so the resting one is set once more.
        dice->Sprites.assign(8, Sprite::Create("roll", 10, 10));
        dice->speed = 10;
        Frame(0.05);
        ani->SetSprite(resting);
    }
    EXPECT_TRUE(log.OfType(engine::LogType::Exception).empty());
}

TEST_F(DiceTest, ResultAfterAQuarterSecondAndGoneASecondLater) {
    // Lets the component start first, so that "Result" is hidden before the roll is asked for.
    Frame(0.05);
    const std::int64_t now = engine::Clock::NowTicks();
    dice->SetShaiZiNum(3, 5);
    // Two one-shot timers with the client's flag text, counted from the call.
    const auto& added = Kaltrin::HelperTimer::Instance()->Added();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].flag, std::optional<std::string>("null"));
    EXPECT_EQ(added[1].flag, std::optional<std::string>("null"));
    // A tick is 100 ns, so these are 0.25 s for the result and 1.25 s for the removal, both
    // measured from the call and not from each other.
    EXPECT_EQ(added[0].time - now, 2'500'000);
    EXPECT_EQ(added[1].time - now, 12'500'000);

    Run(0.25);  // at the deadline: not yet
    EXPECT_TRUE(Rolling());
    Run(0.05);
    EXPECT_FALSE(ani->sceneObject()->activeSelf());
    EXPECT_TRUE(result->activeSelf());
    EXPECT_EQ(face1->sprite(), Face(3));
    EXPECT_EQ(face2->sprite(), Face(5));
    // Brings the total to 1.25 s, exactly the removal's deadline. As with the result, the timer
    // fires only in the next frame.
    Run(0.95);
    EXPECT_TRUE(root);
    Run(0.05);
    EXPECT_FALSE(root);
}

// The first call is due at 0.25 and 1.25 s, the second at 0.75 and 1.75 s. The second does not
// cancel the first, so its faces show from about 0.8 s and the dice still go at 1.3 s.
TEST_F(DiceTest, ASecondCallHalfASecondLaterShowsItsOwnFacesBeforeTheFirstRemovalWins) {
    engine::LogCapture log;
    dice->SetShaiZiNum(3, 5);
    Run(0.5);
    EXPECT_EQ(face1->sprite(), Face(3));
    dice->SetShaiZiNum(2, 6);
    Run(0.3);  // 0.8 s after the first call
    EXPECT_EQ(face1->sprite(), Face(2));
    EXPECT_EQ(face2->sprite(), Face(6));
    Run(0.5);  // 1.3 s
    EXPECT_FALSE(root);
    // The second call's removal finds the dice gone, and so does the component that was on it.
    Run(1);
    EXPECT_TRUE(log.entries().empty());
}

struct BrokenResult {
    const char* what;
    void (*breakIt)(DiceTest&);
    // Which faces are set before the failure. The first is done before the second, so (false,
    // true) cannot occur.
    bool face1Set, face2Set;
    // GoogleTest prints a parameter through this function; without it the struct would appear as
    // raw bytes.
    friend void PrintTo(const BrokenResult& c, std::ostream* os) { *os << c.what; }
};

class DiceWithABrokenResult : public DiceTest, public ::testing::WithParamInterface<BrokenResult> {};

TEST_P(DiceWithABrokenResult, AFailingResultStopsPartWayAndTheRemovalStillComes) {
    const BrokenResult& c = GetParam();
    c.breakIt(*this);
    dice->SetShaiZiNum(3, 5);
    // Past the 0.25 s timer but well before the removal at 1.25 s, so the half-finished state can
    // be looked at.
    Run(0.3);
    // "Result" is already shown when the step fails.
    EXPECT_TRUE(result->activeSelf()) << c.what;
    EXPECT_FALSE(ani->sceneObject()->activeSelf()) << c.what;
    // The handle is empty in the case that destroyed this image, and there is then no sprite to
    // check.
    if (face1) {
        EXPECT_EQ(face1->sprite(), c.face1Set ? Face(3) : Handle<Sprite>()) << c.what;
    }
    if (face2) {
        EXPECT_EQ(face2->sprite(), c.face2Set ? Face(5) : Handle<Sprite>()) << c.what;
    }
    // Reaches 1.3 s. The removal has a timer of its own, so a failure in the result step does not
    // hold it back.
    Run(1);
    EXPECT_FALSE(root) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiceWithABrokenResult,
    ::testing::Values(
        BrokenResult{"no faces object",
                     [](DiceTest& t) { engine::Object::DestroyImmediate(t.faces->sceneObject()); }, false,
                     false},
        BrokenResult{"faces object without lookup",
                     [](DiceTest& t) { engine::Object::DestroyImmediate(t.faces); }, false, false},
        BrokenResult{"first face without image",
                     [](DiceTest& t) { engine::Object::DestroyImmediate(t.face1); }, false, false},
        BrokenResult{"second face without image",
                     [](DiceTest& t) { engine::Object::DestroyImmediate(t.face2); }, true, false},
        BrokenResult{"second face not set", [](DiceTest& t) { t.dice->Shaizi2 = {}; }, true, false}),
    kCaseName);

// The lookup holds num_1 to num_6, so 0 and 7 fall just outside on either side. Both images start
// with a face, which shows that a missing one clears the sprite instead of leaving the old.
TEST_F(DiceTest, NumbersWithoutAFaceLeaveTheImagesWithoutASprite) {
    face1->SetSprite(Face(1));
    face2->SetSprite(Face(1));
    dice->SetShaiZiNum(0, 7);
    Run(0.3);
    EXPECT_FALSE(face1->sprite());
    EXPECT_FALSE(face2->sprite());
}

// Two opposite cases: first the dice go while the component lives on, then the component goes
// while the dice stay. Neither may log anything when the timers come due.
TEST_F(DiceTest, ActionsThatFindTheComponentOrTheDiceGoneDoNothing) {
    engine::LogCapture log;
    // The component on an object of its own, so that the dice can go without it (inactive: its
    // start would fail on the missing dice).
    const Handle<SceneObject> control = SceneObject::Create("Control");
    control->SetActive(false);
    const Handle<MJ_ShaiZiControl> apart = control->AddComponent<MJ_ShaiZiControl>();
    apart->Root = root;
    apart->Shaizi1 = dice->Shaizi1;
    apart->Shaizi2 = dice->Shaizi2;
    engine::Object::DestroyImmediate(dice);
    // The call must come before the dice are destroyed, so that its timers are already waiting
    // when their target disappears.
    apart->SetShaiZiNum(3, 5);
    engine::Object::DestroyImmediate(root);
    Run(0.3);

    root = SceneObject::Create("ShaiZi");
    Child(root, "Ani");
    Child(root, "Result");
    const Handle<MJ_ShaiZiControl> lone = root->AddComponent<MJ_ShaiZiControl>();
    lone->Root = root;
    lone->SetShaiZiNum(3, 5);
    engine::Object::DestroyImmediate(lone);
    // Also carries the clock past 1.25 s for the first call, whose removal must not touch the new
    // object of the same name.
    Run(1.5);
    EXPECT_TRUE(root);  // its removal went with the component
    for (const auto& e : log.entries()) ADD_FAILURE() << e.text;
}

TEST_F(DiceTest, ScenesSetItsFieldsAndScriptsRollIt) {
    for (const char* name : {"roll_a", "roll_b"})
        WriteResource(name, R"({"width": 30, "height": 20})", ".sprite.json");
    // References are by id, and "dice" points back to the object being built, so Root is the
    // component's own object. The face sprites still come from the lookup set up by the fixture.
    const Handle<SceneObject> built = Build(R"({
        "name": "Dice", "id": "dice",
        "components": [{"type": "MJ_ShaiZiControl", "fields": {
            "speed": 10, "Root": {"ref": "dice"}, "Shaizi1": {"ref": "one"}, "Shaizi2": {"ref": "two"},
            "Sprites": [{"asset": "roll_a"}, {"asset": "roll_b"}]}}],
        "children": [
            {"name": "Ani", "components": [{"type": "Engine.Image"}]},
            {"name": "Result", "children": [
                {"name": "Shaizi1", "id": "one", "components": [{"type": "Engine.Image"}]},
                {"name": "Shaizi2", "id": "two", "components": [{"type": "Engine.Image"}]}]}]})");
    const Handle<MJ_ShaiZiControl> control = built->GetComponent<MJ_ShaiZiControl>();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Root, built);
    EXPECT_EQ(control->Sprites.size(), 2u);

    AddSceneExportList();
    script::State& lua = Kaltrin::Lua::Inst()->state();
    lua.SetItem("dice", control);
    Frame(0.05);
    const Handle<SceneObject> shown = built->transform()->Find("Result")->sceneObject();
    EXPECT_FALSE(shown->activeSelf());
    // Called directly it switches to the result at once, with no timer and no faces set.
    lua.DoString("dice:HideAni()");
    EXPECT_TRUE(shown->activeSelf());
    lua.DoString("dice.speed = 4 dice:SetShaiZiNum(3, 5)");
    EXPECT_EQ(control->speed, 4);
    Run(0.3);
    EXPECT_EQ(control->Shaizi1->GetComponent<Image>()->sprite(), Face(3));
    EXPECT_EQ(control->Shaizi2->GetComponent<Image>()->sprite(), Face(5));
}

// Stands in for a script behaviour that destroys the dice when its object is switched.
struct DestroysWhenSwitched : engine::Behaviour {
    Handle<SceneObject> victim;
    // The victim is empty when the hook is added and while the dice start, so those switches do
    // nothing. It acts only once a test has named a victim.
    void OnEnable() override { Fire(); }
    void OnDisable() override { Fire(); }
    void Fire() {
        // Empties the field before destroying. The hook sits below its victim, so the destruction
        // can disable it and call this again, and that second call must find nothing.
        const Handle<SceneObject> v = std::exchange(victim, {});
        if (v) engine::Object::DestroyImmediate(v);
    }
};

struct HookPlace {
    const char* what;
    bool underAni;
    friend void PrintTo(const HookPlace& c, std::ostream* os) { *os << c.what; }
};

class DiceWithAHook : public DiceTest, public ::testing::WithParamInterface<HookPlace> {};

// Ani is switched off and "Result" on before any face is set, so in both cases the dice vanish in
// the middle of the result step and what follows meets destroyed objects.
TEST_P(DiceWithAHook, ShowingTheResultSurvivesAHookThatDestroysTheDice) {
    const bool underAni = GetParam().underAni;
    const Handle<SceneObject> holder = underAni ? ani->sceneObject() : result;
    const Handle<DestroysWhenSwitched> hook = holder->AddComponent<DestroysWhenSwitched>();
    Frame(0.05);  // started: "Result" hidden
    // Set only after the start, since hiding "Result" there would otherwise already fire the hook.
    hook->victim = root;
    dice->SetShaiZiNum(3, 5);
    // Covers both timers, so the removal at 1.25 s also runs against dice that are already gone.
    Run(1.5);
    EXPECT_FALSE(root) << underAni;
}

INSTANTIATE_TEST_SUITE_P(Cases, DiceWithAHook,
                         ::testing::Values(HookPlace{"hook on Ani", true},
                                           HookPlace{"hook on Result", false}),
                         kCaseName);

struct MissingPiece {
    const char* what;
    void (*breakIt)(DiceTest&);
    // Tells how far the start got: true only when it hid "Result" before it met the missing piece.
    bool resultHidden;
    friend void PrintTo(const MissingPiece& c, std::ostream* os) { *os << c.what; }
};

class DiceWithAMissingPiece : public DiceTest, public ::testing::WithParamInterface<MissingPiece> {};

// The start needs Root, Ani and "Result" before it can hide the result, and asks for Ani's image
// only after that. So the image is the one missing piece that still leaves "Result" hidden.
TEST_P(DiceWithAMissingPiece, StartStopsAtTheFirstMissingPiece) {
    const MissingPiece& c = GetParam();
    c.breakIt(*this);
    engine::LogCapture log;
    Frame(0.02);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "NullReferenceException")) << c.what;
    // In the case without "Result" the handle is empty, and only the logged exception can be
    // checked.
    if (result) {
        EXPECT_EQ(!result->activeSelf(), c.resultHidden) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiceWithAMissingPiece,
    ::testing::Values(
        MissingPiece{"Root not set", [](DiceTest& t) { t.dice->Root = {}; }, false},
        MissingPiece{"no Ani", [](DiceTest& t) { engine::Object::DestroyImmediate(t.ani->sceneObject()); },
                     false},
        MissingPiece{"no Result", [](DiceTest& t) { engine::Object::DestroyImmediate(t.result); }, false},
        MissingPiece{"Ani without image", [](DiceTest& t) { engine::Object::DestroyImmediate(t.ani); },
                     true}),
    kCaseName);

}  // namespace
}  // namespace scene
