// The wrapping scroll: its tint at creation, its start values, one correction a frame, its time
// source, and its material instance dying with it.
#include "scene/UVAnimation.h"
#include "RendererFixture.h"
#include "engine/Time.h"

namespace {

using engine::Color;
using engine::Vector2;
using scene::UVAnimation;

class UVAnimationTest : public scene::testing::RendererFixture {
  protected:
    // The fields are set after the component is created but before its first frame, which is when
    // the start offset is applied.
    engine::Handle<UVAnimation> Scroll(Vector2 from, Vector2 speed) {
        auto scroll = RendererWith(1)->sceneObject()->AddComponent<UVAnimation>();
        scroll->uvDefaultOffset = from;
        scroll->uvOffsetSpeed = speed;
        return scroll;
    }
    // Reads the renderer's own material instance, since the shared material is not the one that
    // scrolls.
    Vector2 Offset(const engine::Handle<UVAnimation>& s) {
        return s->GetComponent<engine::Renderer>()->material()->mainTextureOffset;
    }
};

}  // namespace

// Only an offset strictly beyond 1 or -1 is corrected, and by a single unit a frame. From 0.5 at
// speed 2 it reaches 2.5 and is cut to 1.5, then to 0.5 in the next frame, while exactly 1 stays
// 1.
TEST_F(UVAnimationTest, AnOffsetBeyondOneIsCorrectedOnceAFrame) {
    struct Case {
        float from, speed;
        float afterOneSecond, afterAnotherFrame;  // the second frame takes no time
    };
    for (const Case& c : {Case{0.75f, 0.5f, 0.25f, 0.25f}, Case{-1.0f, -0.5f, -0.5f, -0.5f},
                          Case{0.5f, 0.5f, 1, 1}, Case{-0.5f, -0.5f, -1, -1}, Case{0.5f, 2, 1.5f, 0.5f}}) {
        SCOPED_TRACE(c.from + c.speed);
        // The same rule on both axes, the y speed read with its own frame time.
        auto scroll = Scroll({c.from, c.from}, {c.speed, c.speed});
        Frame(1);
        EXPECT_EQ(Offset(scroll), (Vector2{c.afterOneSecond, c.afterOneSecond}));
        Frame(0);
        EXPECT_EQ(Offset(scroll), (Vector2{c.afterAnotherFrame, c.afterAnotherFrame}));
        engine::Object::DestroyImmediate(scroll->sceneObject());
    }
}

// With pauseTimer set the scroll uses scaled time: at speed 0.25 a second gives 0 at scale 0 and
// 0.5 at scale 2. Without it the result is 0.25 at either scale.
TEST_F(UVAnimationTest, PauseTimerFollowsTheGamesTimeScale) {
    struct Case {
        bool pauseTimer;
        float timeScale;
        float afterOneSecond;
    };
    for (const Case& c :
         {Case{true, 0, 0}, Case{false, 0, 0.25f}, Case{true, 2, 0.5f}, Case{false, 2, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << c.pauseTimer << " " << c.timeScale);
        auto scroll = Scroll({0, 0}, {0.25f, 0});
        scroll->pauseTimer = c.pauseTimer;
        engine::Time::SetTimeScale(c.timeScale);
        // Lets the component start without moving, so the next frame measures one full second.
        Frame(0);
        Frame(1);
        EXPECT_EQ(Offset(scroll), (Vector2{c.afterOneSecond, 0}));
        engine::Object::DestroyImmediate(scroll->sceneObject());
    }
}

TEST_F(UVAnimationTest, TintsAtCreationSetsTilingAndOffsetAtStartAndThenWritesOnlyWhileMoving) {
    // Written before the object is built, because the renderer's description refers to it by name.
    WriteResource("Water", R"({"mainTextureScale": [4, 4], "colors": {"_TintColor": [0, 0, 0, 1]}})",
                  ".material.json");
    auto go = Build(R"({"name": "Water", "components": [
        {"type": "Engine.Renderer", "fields": {"sharedMaterials": [{"asset": "Water"}]}},
        {"type": "UVAnimation", "fields": {"uvDefaultTiling": [2, 3], "uvDefaultOffset": [0.5, 0.25],
         "matDefaultColor": [1, 0.5, 0.25, 0.75]}}]})");
    auto water = engine::Resources::Load<engine::Material>("Water");
    auto instance = go->GetComponent<engine::Renderer>()->material();
    ASSERT_NE(instance, water);
    EXPECT_EQ(instance->GetColor("_TintColor"), Color(1, 0.5f, 0.25f, 0.75f));  // before it started
    EXPECT_EQ(water->GetColor("_TintColor"), Color(0, 0, 0, 1));
    // Still the asset's tiling: the tint is applied at creation, but tiling and offset wait for
    // the first frame.
    EXPECT_EQ(instance->mainTextureScale, (Vector2{4, 4}));

    Frame();
    EXPECT_EQ(instance->mainTextureScale, (Vector2{2, 3}));
    EXPECT_EQ(instance->mainTextureOffset, (Vector2{0.5f, 0.25f}));
    // A value the component would not produce itself, so any write in the next frame would show.
    instance->mainTextureOffset = {-9, -9};
    Frame();  // no speed: nothing written
    EXPECT_EQ(instance->mainTextureOffset, (Vector2{-9, -9}));
}

TEST_F(UVAnimationTest, ItsMaterialInstanceDiesWithIt) {
    auto scroll = Scroll({0, 0}, {0.5f, 0});
    auto renderer = scroll->GetComponent<engine::Renderer>();
    Frame();
    auto instance = renderer->material();
    ASSERT_TRUE(instance);
    // Destroys the component alone, so its object and renderer live on and only the material
    // instance goes with it.
    engine::Object::DestroyImmediate(scroll);
    EXPECT_FALSE(instance);
    EXPECT_TRUE(renderer);
    EXPECT_TRUE(shared[0]);
    // The renderer has lost its instance and must still get through a frame without an error.
    Frame();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(UVAnimationTest, WithoutARendererItDisablesItselfAndWithoutAMaterialItWritesNothing) {
    auto bare = engine::SceneObject::Create("Bare")->AddComponent<UVAnimation>();
    // Checked before any frame has run, so it has switched itself off at creation.
    EXPECT_FALSE(bare->enabled());
    // A renderer with an empty material list keeps the component enabled; with a speed set, its
    // updates must cope with having no material to write to.
    auto empty = RendererWith(0)->sceneObject()->AddComponent<UVAnimation>();
    empty->uvOffsetSpeed = {1, 1};
    EXPECT_TRUE(empty->enabled());
    Frame();
    Frame();
    EXPECT_FALSE(bare->enabled());
    EXPECT_FALSE(bare->isActiveAndEnabled());
    EXPECT_TRUE(log.entries().empty());
}
