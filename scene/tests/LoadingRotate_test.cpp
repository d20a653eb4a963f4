/*
 * Runs the same tests on two spinner components, which must both turn about their own minus z axis
 * at `smooth` degrees per second. The fixture keeps a virtual clock and moves it in fixed steps,
 * so the elapsed time is known exactly and the rotation can be compared with a computed one.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "scene/LoadingRotate.h"
#include "scene/ResetForTests.h"

namespace scene {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr Vector3 kAxis(0, 0, -1);

template <class T>
class SpinnerTest : public ::testing::Test {
  protected:
    void SetUp() override { clock = ResetForTests(); }
    void TearDown() override { ResetForTests(); }

    engine::Handle<T> AddSpinner(Quaternion start = Quaternion::identity()) {
        engine::Handle<engine::SceneObject> go = engine::SceneObject::Create("Spinner");
        go->transform()->SetLocalRotation(start);
        return go->template AddComponent<T>();
    }
    // One call covers count / fps seconds, so passing the same number twice gives one second at
    // that frame rate.
    void Frames(int count, int fps) {
        for (int i = 0; i < count; ++i) engine::StepFrame(*clock, 1.0 / fps);
    }

    std::shared_ptr<engine::VirtualClock> clock;
};

using Spinners = ::testing::Types<LoadingRotate, LoadingRotate_Wexo>;
TYPED_TEST_SUITE(SpinnerTest, Spinners);

TYPED_TEST(SpinnerTest, TurnsItsRateAboutMinusZInItsOwnSpaceWhateverTheFrameRate) {
    // Tilted, so that a turn about the world's axis would end elsewhere.
    const Quaternion tilt = Quaternion::Euler(90, 0, 0);
    struct Case {
        float smooth;
        int fps;
        float degrees;  // about (0, 0, -1) after one second
    };
    for (const Case& c : {Case{100, 60, 100}, Case{100, 30, 100}, Case{100, 144, 100}, Case{0, 60, 0},
                          Case{-100, 60, -100}, Case{250, 50, 250}}) {
        auto spinner = this->AddSpinner(tilt);
        EXPECT_EQ(spinner->smooth, 100);  // the default
        spinner->smooth = c.smooth;
        this->Frames(c.fps, c.fps);
        const Quaternion expected = tilt * Quaternion::AngleAxis(c.degrees, kAxis);
        // The small tolerance in degrees leaves room for rounding that builds up over as many as
        // 144 small turns.
        EXPECT_LT(Quaternion::Angle(spinner->transform()->localRotation(), expected), 0.1f)
            << c.smooth << " at " << c.fps << " fps";
        engine::Object::DestroyImmediate(spinner->sceneObject());
    }
}

TYPED_TEST(SpinnerTest, StandsStillWhileDisabledAndTurnsAgainOnceEnabled) {
    auto spinner = this->AddSpinner();
    this->Frames(30, 60);
    spinner->SetEnabled(false);
    // Half a second at the default 100 degrees per second, so about 50 degrees.
    const Quaternion halfway = spinner->transform()->localRotation();
    this->Frames(30, 60);
    EXPECT_EQ(spinner->transform()->localRotation(), halfway);
    spinner->SetEnabled(true);
    // The half second spent disabled must not be caught up: 30 + 30 active frames give 100
    // degrees, while counting all 90 would give 150.
    this->Frames(30, 60);
    // A second of turning in all.
    EXPECT_LT(Quaternion::Angle(spinner->transform()->localRotation(), Quaternion::AngleAxis(100, kAxis)),
              0.1f);
}

}  // namespace
}  // namespace scene
