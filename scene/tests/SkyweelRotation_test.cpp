/*
 * Turns a dial for one second of virtual time at several rates and frame lengths, then compares
 * its rotation with a single turn about its own Z and its reported step with that of the last
 * frame.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "scene/ResetForTests.h"
#include "scene/SkyweelRotation.h"

namespace scene {
namespace {

using engine::Quaternion;

TEST(SkyweelRotation, TurnsItsRateAboutItsOwnZAndHoldsTheLastStep) {
    auto clock = ResetForTests();
    // Tilted so that the object's own Z differs from its parent's; a turn about the wrong axis
    // would miss the expected rotation.
    const Quaternion tilt = Quaternion::Euler(0, 90, 0);
    struct Case {
        float one;
        int fps;
        float degrees;  // about the object's own Z after one second
    };
    for (const Case& c : {Case{-200, 60, -200}, Case{-200, 30, -200}, Case{0, 60, 0}, Case{90, 45, 90}}) {
        engine::Handle<engine::SceneObject> go = engine::SceneObject::Create("Dial");
        go->transform()->SetLocalRotation(tilt);
        auto dial = go->AddComponent<SkyweelRotation>();
        EXPECT_EQ(dial->one, -200);  // the default
        dial->one = c.one;
        for (int i = 0; i < c.fps; ++i) engine::StepFrame(*clock, 1.0 / c.fps);
        const Quaternion expected = tilt * Quaternion::Euler(0, 0, c.degrees);
        // Up to 60 small turns add up rounding errors, hence a tolerance in degrees.
        EXPECT_LT(Quaternion::Angle(go->transform()->localRotation(), expected), 0.1f)
            << c.one << " at " << c.fps;
        EXPECT_FLOAT_EQ(dial->skyWheelDialRotate(), c.one * static_cast<float>(1.0 / c.fps));
        engine::Object::DestroyImmediate(go);
    }

    // The Part's example: a frame of 0.016 s at the default rate.
    auto dial = engine::SceneObject::Create("Dial")->AddComponent<SkyweelRotation>();
    engine::StepFrame(*clock, 0.016);
    // -200 degrees a second times 0.016 s is -3.2.
    EXPECT_FLOAT_EQ(dial->skyWheelDialRotate(), -3.2f);
    ResetForTests();
}

}  // namespace
}  // namespace scene
