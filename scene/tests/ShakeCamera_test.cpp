/*
 * Runs two camera shaker classes through the same typed tests and compares the camera's rectangle
 * after each virtual frame with tables worked out beforehand. Triggers are static calls that raise
 * a flag shared by all shakers of one class, while the jitter comes from the engine's random
 * stream. The clock, the static state and the seed therefore have to be reset before a run can
 * match its table. Two further tests put both classes in one world to show that neither sees the
 * other's triggers or resumes, from C++ or from Lua.
 */
#include "scene/ShakeCamera.h"

#include <gtest/gtest.h>
#include "engine/Engine.h"
#include "engine/ui/Camera.h"

#include "SceneClasses.h"
#include "host/Lua.h"
#include "scene/ResetForTests.h"
#include "scene/SceneComponents.h"

#include <utility>
#include <vector>

namespace scene {
namespace {

using engine::Camera;
using engine::Handle;
using engine::Rect;

struct ShakeRow {
    int frame;
    float x, y;  // the rectangle set in that frame: (x, y, 1, 1)
};
// One run at a fixed frame rate. Triggers and rows are read with cursors that only move forward,
// so both lists have to be in ascending frame order.
struct ShakeScenario {
    int fps;
    int frames;
    std::vector<std::pair<int, char>> triggers;  // before that frame: Z bomb, F airplane
    std::vector<int> ends;
    std::vector<ShakeRow> rows;
};

// Worked out from the shaker's rules by shake_camera_expected.py, independently of the component.
#include "ShakeCamera_expected.inc"

// The full view, which is the camera's rectangle before a shake and again after its end.
constexpr Rect kRest(0, 0, 1, 1);

// T is the shaker class under test; its static members are reached through T, so the same tests
// serve both classes.
template <class T>
class ShakerTest : public ::testing::Test {
  protected:
    void SetUp() override { Restart(); }
    void TearDown() override { ResetForTests(); }
    // Also called in the middle of a test: seeding again puts the random stream back at its first
    // value, where the tables begin.
    void Restart() {
        clock = ResetForTests();
        engine::Random::InitState(kShakeSeed);
    }
    template <class S = T>
    static Handle<Camera> AddShaker() {
        Handle<engine::SceneObject> go = engine::SceneObject::Create("Camera");
        Handle<Camera> camera = go->AddComponent<Camera>();
        // Added after the camera, so the camera is there whenever the shaker looks for it.
        go->AddComponent<S>();
        return camera;
    }
    // Any character other than Z counts as the airplane trigger.
    static void Trigger(char kind) { kind == 'Z' ? T::ZhadanShake() : T::FeiJiShake(); }
    void Frame(int fps) { engine::StepFrame(*clock, 1.0 / fps); }

    std::shared_ptr<engine::VirtualClock> clock;
};

using Shakers = ::testing::Types<ShakeCamera, ShakeCamera_Wexo>;
TYPED_TEST_SUITE(ShakerTest, Shakers);

TYPED_TEST(ShakerTest, RectanglesFrameByFrameAsWorkedOut) {
    // The tables assume the engine's random stream as the script models it.
    for (float expected : kShakeSeedValues) ASSERT_EQ(engine::Random::value(), expected);

    for (const ShakeScenario* s : {&kShake60, &kShake30, &kShake45}) {
        // The seed check above and each earlier scenario have used up random values, so every
        // scenario starts again from the seed.
        this->Restart();
        const Handle<Camera> camera = this->AddShaker();
        std::size_t trigger = 0, row = 0;
        // Carried from frame to frame: a frame without a row must leave the rectangle as the last
        // row set it.
        Rect expected = kRest;
        for (int frame = 1; frame <= s->frames; ++frame) {
            // A loop and not a single test, so several triggers may fall before the same frame.
            for (; trigger < s->triggers.size() && s->triggers[trigger].first == frame; ++trigger)
                this->Trigger(s->triggers[trigger].second);
            this->Frame(s->fps);
            if (row < s->rows.size() && s->rows[row].frame == frame) {
                expected = Rect(s->rows[row].x, s->rows[row].y, 1, 1);
                ++row;
            }
            ASSERT_EQ(camera->rect, expected) << s->fps << " fps, frame " << frame << ": (" << camera->rect.x
                                              << ", " << camera->rect.y << ")";
        }
    }
}

// B is added after the trigger and still shakes, because the flag belongs to the class. The loop
// then walks through A's end, a pause in which B is frozen, a second trigger, and B's end. It
// starts at 2 because frame 1 has already run.
TYPED_TEST(ShakerTest, TwoShakersShareTheFlag) {
    const Handle<Camera> a = this->AddShaker();
    this->Frame(kTwoShakersFps);
    this->Trigger('Z');
    const Handle<Camera> b = this->AddShaker();
    Rect frozen;
    for (int frame = 2; frame <= kTwoShakersFrames; ++frame) {
        if (frame == kTwoShakersTriggers[1]) this->Trigger('F');
        // Taken before the step, to show that B does not move at all in the frame in which A ends.
        const Rect bBefore = b->rect;
        this->Frame(kTwoShakersFps);
        if (frame < kTwoShakersAEnds) {
            EXPECT_NE(a->rect, kRest) << frame;
        } else if (frame == kTwoShakersAEnds) {
            // A's end drops the flag for B too, which keeps its last jitter and its time left.
            EXPECT_EQ(a->rect, kRest);
            EXPECT_EQ(b->rect, bBefore);
            frozen = b->rect;
            EXPECT_NE(frozen, kRest);
        } else if (frame < kTwoShakersTriggers[1]) {
            EXPECT_EQ(a->rect, kRest) << frame;
            EXPECT_EQ(b->rect, frozen) << frame;
        } else if (frame < kTwoShakersBEnds) {
            EXPECT_NE(b->rect, kRest) << frame;
        } else if (frame == kTwoShakersBEnds) {
            // A ran first in this frame (the engine runs them in the order they were added).
            EXPECT_EQ(b->rect, kRest);
            // A got one more jitter in this frame before B dropped the flag, so A is now the one
            // that stays off its rest position.
            frozen = a->rect;
            EXPECT_NE(frozen, kRest);
        } else {
            EXPECT_EQ(a->rect, frozen) << frame;
            EXPECT_EQ(b->rect, kRest) << frame;
        }
    }
}

// The answer is false until the first resume, stays true however many frames pass, and goes back
// to false at the next pause. Two shakers hear each call, which must not change the result.
TYPED_TEST(ShakerTest, BackFromTheBackgroundFollowsPauseAndResume) {
    EXPECT_FALSE(TypeParam::IsHouTaiBack());
    this->AddShaker();
    this->AddShaker();
    this->Frame(60);
    EXPECT_FALSE(TypeParam::IsHouTaiBack());
    engine::FrameLoop::Pause(true);
    EXPECT_FALSE(TypeParam::IsHouTaiBack());
    engine::FrameLoop::Pause(false);
    EXPECT_TRUE(TypeParam::IsHouTaiBack());
    for (int i = 0; i < 10; ++i) this->Frame(60);
    EXPECT_TRUE(TypeParam::IsHouTaiBack());
    engine::FrameLoop::Pause(true);
    EXPECT_FALSE(TypeParam::IsHouTaiBack());
}

TYPED_TEST(ShakerTest, AShakerWithoutACameraKeepsTheTimingAndDrawsNothing) {
    engine::LogCapture log;
    engine::SceneObject::Create("No camera")->AddComponent<TypeParam>();
    this->Frame(60);
    this->Trigger('Z');
    // 20 frames at 60 fps make about 0.33 s.
    for (int i = 0; i < 20; ++i) this->Frame(60);  // past its 0.2 s
    // Its end dropped the flag: a shaker with a camera added now stays still.
    const Handle<Camera> camera = this->AddShaker();
    for (int i = 0; i < 5; ++i) this->Frame(60);
    EXPECT_EQ(camera->rect, kRest);
    EXPECT_TRUE(log.entries().empty());
    // The stream still yields its first seeded value.
    EXPECT_EQ(engine::Random::value(), kShakeSeedValues[0]);  // no random value was drawn
}

TEST(ShakeCameraTwins, EachClassHasItsOwnState) {
    auto clock = ResetForTests();
    // Picks the class from the type of a null pointer that is never dereferenced.
    auto add = [](auto* tag) {
        using S = std::remove_pointer_t<decltype(tag)>;
        Handle<engine::SceneObject> go = engine::SceneObject::Create("Camera");
        Handle<Camera> camera = go->AddComponent<Camera>();
        go->AddComponent<S>();
        return camera;
    };
    const Handle<Camera> plain = add(static_cast<ShakeCamera*>(nullptr));
    const Handle<Camera> twin = add(static_cast<ShakeCamera_Wexo*>(nullptr));
    // Gives both shakers a frame before the trigger.
    engine::StepFrame(*clock, 1.0 / 60);
    ShakeCamera_Wexo::FeiJiShake();
    engine::StepFrame(*clock, 1.0 / 60);
    EXPECT_EQ(plain->rect, kRest);
    EXPECT_NE(twin->rect, kRest);

    // Only the twin's shaker hears this resume.
    engine::Object::DestroyImmediate(plain->sceneObject());
    // A resume sets the state even with no pause before it.
    engine::FrameLoop::Pause(false);
    EXPECT_TRUE(ShakeCamera_Wexo::IsHouTaiBack());
    EXPECT_FALSE(ShakeCamera::IsHouTaiBack());
    // These tests have no fixture, so they reset the world themselves at both ends.
    ResetForTests();
}

TEST(ShakeCameraTwins, ScriptsReachTheStaticMembersOfEachClass) {
    auto clock = ResetForTests();
    Handle<engine::SceneObject> go = engine::SceneObject::Create("Camera");
    const Handle<Camera> camera = go->AddComponent<Camera>();
    go->AddComponent<ShakeCamera>();
    engine::StepFrame(*clock, 1.0 / 60);
    // Listed before the Lua state is first used below, so that scripts can find both classes by
    // name.
    AddSceneExportList();
    script::State& lua = Kaltrin::Lua::Inst()->state();
    // Triggers the class that has no shaker here, so the camera must stay still.
    lua.DoString("ShakeCamera_Wexo.FeiJiShake()");
    engine::StepFrame(*clock, 1.0 / 60);
    EXPECT_EQ(camera->rect, kRest);
    lua.DoString("ShakeCamera.ZhadanShake()");
    engine::StepFrame(*clock, 1.0 / 60);
    EXPECT_NE(camera->rect, kRest);
    engine::FrameLoop::Pause(false);
    EXPECT_TRUE(
        lua.DoString("return ShakeCamera.IsHouTaiBack() and not ShakeCamera_Wexo.IsHouTaiBack()").As<bool>());
    ResetForTests();
}

}  // namespace
}  // namespace scene
