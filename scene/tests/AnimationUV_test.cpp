// The texture scroll: from the material's offset, every frame, without wrap-around.
#include "scene/AnimationUV.h"
#include "RendererFixture.h"
#include "engine/Time.h"

namespace {

using engine::Vector2;
using scene::AnimationUV;

// Each test puts the scroll on a renderer from the fixture, or on a bare object, and reads the
// offset back from the material.
class AnimationUVTest : public scene::testing::RendererFixture {};

}  // namespace

// Ten frames of 0.5 s make 5 s: x goes from 0.5 to 0.5 + 0.25 * 5 = 1.75 and y from 0.25 to 0.25 +
// 0.5 * 5 = 2.75. At time scale 2 they reach 3 and 5.25, and at 0 they stay put. Values above 1
// show that nothing is wrapped.
TEST_F(AnimationUVTest, ScrollsFromTheMaterialsOffsetByTheScaledFrameTime) {
    struct Case {
        const char* name;
        bool moveX, moveY;
        float timeScale;
        Vector2 afterTenFrames;  // of half a second each, from (0.5, 0.25) at 0.25 and 0.5 a second
    };
    for (const Case& c :
         {Case{"x only", true, false, 1, {1.75f, 0.25f}}, Case{"y only", false, true, 1, {0.5f, 2.75f}},
          Case{"both", true, true, 1, {1.75f, 2.75f}},
          Case{"both, twice the speed of time", true, true, 2, {3, 5.25f}},
          Case{"both, time stopped", true, true, 0, {0.5f, 0.25f}}}) {
        SCOPED_TRACE(c.name);
        auto renderer = RendererWith(1);
        // Set on the shared material before the first frame, as the component takes its starting
        // offset from there.
        shared[0]->mainTextureOffset = {0.5f, 0.25f};
        auto scroll = renderer->sceneObject()->AddComponent<AnimationUV>();
        scroll->moveX = c.moveX;
        scroll->moveY = c.moveY;
        scroll->speedX = 0.25f;
        scroll->speedY = 0.5f;
        // Set in every case, since the scale of the case before would otherwise carry over.
        engine::Time::SetTimeScale(c.timeScale);
        for (int i = 0; i < 10; ++i) Frame(0.5);
        EXPECT_EQ(renderer->material()->mainTextureOffset, c.afterTenFrames);
        engine::Object::DestroyImmediate(renderer->sceneObject());
    }
}

// The component keeps its own offset: after the material is overwritten from outside, the next
// frame puts (0.5, 0.25) back instead of scrolling on from (-9, -9).
TEST_F(AnimationUVTest, WritesTheOffsetEveryFrameEvenWhenStill) {
    auto renderer = RendererWith(1);
    shared[0]->mainTextureOffset = {0.5f, 0.25f};
    renderer->sceneObject()->AddComponent<AnimationUV>();
    // This first frame lets the component pick up the starting offset before the loop overwrites
    // it.
    Frame();
    for (int i = 0; i < 3; ++i) {
        renderer->material()->mainTextureOffset = {-9, -9};
        Frame();
        EXPECT_EQ(renderer->material()->mainTextureOffset, (Vector2{0.5f, 0.25f}));
    }
}

// Movement is switched on so that the update has something to write, and the empty log shows that
// it passes over the lack of a renderer quietly.
TEST_F(AnimationUVTest, WithoutARendererItWritesNothing) {
    auto scroll = engine::SceneObject::Create("Bare")->AddComponent<AnimationUV>();
    scroll->moveX = true;
    Frame();
    Frame();
    EXPECT_TRUE(log.entries().empty());
}
