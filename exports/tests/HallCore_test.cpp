// Sprite atlases by name, gradients on UI meshes, skeleton state, and the small framework records.
#include "exports/HallCore.h"
#include "ExportsFixture.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "exports/Gradients.h"
#include "exports/Skeleton.h"

namespace exports {
namespace {

using HallCoreTest = testing::ExportsFixture;

// An atlas can be looked up only while its component is enabled. A head sprite is found by number,
// so GetHeadSprite(3) gives the sprite named "head_3".
TEST_F(HallCoreTest, AtlasesAreFoundByNameWhileEnabled) {
    auto go = engine::SceneObject::Create("atlas");
    // Switching the object off before adding the component lets the name and sprites be filled in
    // while the atlas is still out of reach, so the first lookup must give nil.
    go->SetActive(false);
    auto atlas = go->AddComponent<HallCore::ImageAtlas>();
    atlas->atlasName = HallCore::UtilAtlas::kHeadAtlas;
    atlas->sprites = {engine::Sprite::Create("head_3", 8, 8), engine::Sprite::Create("head_4", 8, 8)};
    EXPECT_TRUE(Eval<bool>("HallCore.UtilAtlas.GetHeadSprite(3) == nil"));
    go->SetActive(true);
    EXPECT_EQ(Eval<std::string>("HallCore.UtilAtlas.GetHeadSprite(3).name"), "head_3");
    EXPECT_EQ(Eval<std::string>("HallCore.ImageAtlasManager.GetSprite('HeadAtlas', 'head_4').name"),
              "head_4");
    // A name missing from a known atlas gives nil and raises no error, so scripts can test the
    // result.
    EXPECT_TRUE(Eval<bool>("HallCore.ImageAtlasManager.GetSprite('HeadAtlas', 'head_5') == nil"));
    // The destruction takes effect at once. No frame runs before the next lookup, which must no
    // longer find the atlas.
    engine::Object::DestroyImmediate(go);
    EXPECT_TRUE(Eval<bool>("HallCore.ImageAtlasManager.GetAtlas('HeadAtlas') == nil"));
}

TEST_F(HallCoreTest, GradientsColourTheMeshFromOneEdgeToTheOther) {
    auto go = engine::SceneObject::Create("label");
    auto text = go->AddComponent<engine::Text>();
    text->SetText("ab");
    auto gradient = go->AddComponent<TextVerticalGradientTwoColor>();
    gradient->colorTop = engine::Color(1, 0, 0, 1);
    gradient->colorBottom = engine::Color(0, 0, 1, 1);
    // Rebuild fills the vertex stream read below, so the text and both colours have to be set
    // before it.
    text->Rebuild();
    float minY = 1e9f, maxY = -1e9f;
    for (const auto& v : text->vertexStream().vertices()) {
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    // If all vertices had the same height, the loop below would take its first branch for each one
    // and never check the bottom colour.
    ASSERT_LT(minY, maxY);
    for (const auto& v : text->vertexStream().vertices()) {
        // Comparing floats exactly works here because maxY and minY were copied from these same
        // vertices. Vertices between the two edges are not checked.
        if (v.position.y == maxY) {
            EXPECT_EQ(v.color, engine::Color32(255, 0, 0, 255));
        } else if (v.position.y == minY) {
            EXPECT_EQ(v.color, engine::Color32(0, 0, 255, 255));
        }
    }
}

TEST_F(HallCoreTest, SkeletonStateIsKeptAndAdvancedThoughNothingIsDrawn) {
    // The names are script globals so that the later Eval calls can read them. The track is
    // sampled after each update: at 0.5 s idle is still running, and at 1.25 s its length of 1 has
    // passed, so the queued walk has taken over with 0.25 s on its own clock.
    Run(R"(
        s = SkeletonKit.SkeletonTrackState()
        s.animationLength = 1
        s:SetAnimation(0, 'idle', false)
        s:AddAnimation(0, 'walk', true, 0)
        s:Update(0.5)
        first = s:GetCurrent(0)
        s:Update(0.75)
        second = s:GetCurrent(0)
        m = SkeletonKit.SkeletonMixData()
        m.defaultMix = 0.2
        m:SetMix('idle', 'walk', 0.5)
    )");
    EXPECT_EQ(Eval<std::string>("first"), "idle");
    EXPECT_EQ(Eval<std::string>("second"), "walk");
    EXPECT_NEAR(Eval<double>("s:GetTrackTime(0)"), 0.25, 1e-6);
    EXPECT_FLOAT_EQ(Eval<float>("m:GetMix('idle', 'walk')"), 0.5f);
    // A mix belongs to one direction. Only idle to walk was set to 0.5, so walk to idle falls back
    // to the default of 0.2.
    EXPECT_FLOAT_EQ(Eval<float>("m:GetMix('walk', 'idle')"), 0.2f);
    EXPECT_NE(Error("s:SetAnimation(99, 'x', true)").find("out of the range"), std::string::npos);

    // The capture has to exist before the actor is set up, or its message could be missed.
    framework::LogCapture log;
    auto go = engine::SceneObject::Create("dragon");
    auto actor = go->AddComponent<SkeletonKit::SkeletonActor>();
    actor->skeletonDataName = "dragon_data";
    actor->SetAnimationName("fly");
    // Nothing here calls the state's update directly; the frame loop advances the actor by the 0.5
    // s of this frame.
    Frame(0.5);
    EXPECT_NEAR(actor->state()->GetTrackTime(0), 0.5, 1e-6);
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "draws no skeletons; dragon_data"));
}

TEST_F(HallCoreTest, RecordsAndRequestsWithoutEffectHere) {
    HallCore::UserInfo::Set({42, "player", 1000, 3, 1, ""});
    EXPECT_EQ(Eval<int>("HallCore.UserInfo.UserID"), 42);
    EXPECT_EQ(Eval<std::string>("HallCore.UserInfo.NickName"), "player");
    Run("m = HallCore.MessageItem() m.mainID = 6 m.bytes = {1, 2, 255}");
    EXPECT_EQ(Eval<int>("m.Length"), 3);
    // Each entry must fit in a byte: 255 was accepted above, 256 is refused.
    EXPECT_NE(Error("m.bytes = {256}").find("overflow"), std::string::npos);
    framework::LogCapture log;
    auto go = engine::SceneObject::Create("img");
    Kaltrin::Lua::Inst()->state().SetItem("img", go->AddComponent<engine::Image>());
    Run("HallCore.HelperWebImage.SetWebImage(img, 'https://example.invalid/a.png')");
    // The request leaves the image without a sprite and reports itself at Info level, not as a
    // script error.
    EXPECT_TRUE(Eval<bool>("img.sprite == nil"));
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "downloads no web images"));
    // The fixture's SetUp and TearDown name neither of these, so the test clears both itself to
    // keep the user record from reaching later tests.
    HallCore::HelperWebImage::Reset();
    HallCore::UserInfo::Set({});
}

}  // namespace
}  // namespace exports
