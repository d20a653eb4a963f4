/*
 * Checks how UI meshes are rebuilt, through an image whose effects write to a shared journal. The
 * effects record the list size they receive and whether a rebuild was already requested when they
 * are switched on or off. Tests either call Rebuild directly, where an exception reaches the
 * caller, or advance a frame, where the queued pass logs it. The last test exercises the vertex
 * stream alone.
 */
#include <gtest/gtest.h>

#include "UITest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using engine::BaseMeshEffect;
using engine::Handle;
using engine::UIVertex;
using engine::VertexStream;

namespace {

// Shared by the effects of a test, so entries from different effects keep their relative order;
// SetUp empties it.
std::vector<std::string> journal;

// Reads the stream as a triangle list, records what it saw and shifts every vertex, so the
// order of effects shows in both the journal and the final positions.
class ShiftEffect : public BaseMeshEffect {
  public:
    std::string label = "shift";
    float dx = 1;
    std::vector<UIVertex> seen;

    void ModifyMesh(VertexStream& stream) override {
        stream.GetTriangleList(seen);
        journal.push_back(label + ":" + std::to_string(seen.size()));
        for (auto& v : seen) v.position.x += dx;
        // The list is a copy, so clearing the stream first loses nothing; without the clear the
        // shifted vertices would be added to the old ones.
        stream.Clear();
        stream.AddTriangleList(seen);
    }

  protected:
    void OnEffectEnable() override { RecordStep("enable"); }
    void OnEffectDisable() override { RecordStep("disable"); }

  private:
    // The base class requests the rebuild before it calls the effect's own step, so the flag is
    // expected to be set here whenever the object has a graphic.
    void RecordStep(const char* step) {
        auto g = graphic();
        journal.push_back(label + " " + step +
                          (g && g->verticesDirty() ? " after request" : " without request"));
    }
};

// Throws in the middle of a rebuild, after the graphic has cleared its dirty flag and filled its
// stream.
class BrokenEffect : public BaseMeshEffect {
  public:
    void ModifyMesh(VertexStream&) override { throw common::InvalidOperationException("effect broke"); }
};

class GraphicTest : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        journal.clear();
        object = engine::SceneObject::Create("Title");
        image = object->AddComponent<engine::Image>();
    }

    Handle<engine::SceneObject> object;
    Handle<engine::Image> image;
};

}  // namespace

TEST_F(GraphicTest, RebuildRunsEnabledEffectsInComponentOrderOnTheTriangleList) {
    auto first = object->AddComponent<ShiftEffect>();
    first->label = "first";
    first->dx = 1;
    auto off = object->AddComponent<ShiftEffect>();
    off->label = "off";
    off->SetEnabled(false);
    auto second = object->AddComponent<ShiftEffect>();
    second->label = "second";
    second->dx = 10;
    // Adding and disabling the effects has already written enable and disable steps, which would
    // spoil the exact comparison below.
    journal.clear();

    image->SetSize({2, 2});
    image->Rebuild();

    EXPECT_EQ(journal, (std::vector<std::string>{"first:6", "second:6"}));
    // The image's quad arrives as two triangles: its four corners read through the indices.
    ASSERT_EQ(first->seen.size(), 6u);
    // A 2 by 2 quad starts at corner (-1, 1), and the first effect moves it by 1 to x = 0. The
    // second effect's shift does not show, as it works on its own copy.
    EXPECT_EQ(first->seen[0].position, (engine::Vector3{-1 + 1, 1, 0}));
    // The quad's indices run 0, 1, 2, 2, 3, 0, so entries 2 and 3 are the same corner.
    EXPECT_EQ(first->seen[3].position, first->seen[2].position);
    std::vector<UIVertex> result;
    image->vertexStream().GetTriangleList(result);
    ASSERT_EQ(result.size(), 6u);
    // Both shifts add up to 11: the left corner goes from -1 to 10 and the right one from 1 to 12.
    EXPECT_FLOAT_EQ(result[0].position.x, -1 + 11);
    EXPECT_FLOAT_EQ(result[1].position.x, 1 + 11);
    EXPECT_FALSE(image->verticesDirty());
}

TEST_F(GraphicTest, EnablingAndDisablingAnEffectRequestsARebuildBeforeItsOwnStep) {
    auto effect = object->AddComponent<ShiftEffect>();
    Frame();
    EXPECT_FALSE(image->verticesDirty());
    journal.clear();

    effect->SetEnabled(false);
    EXPECT_TRUE(image->verticesDirty());
    // Clears the request made by disabling, so the flag seen next can come from enabling alone.
    Frame();
    effect->SetEnabled(true);
    EXPECT_TRUE(image->verticesDirty());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"shift disable after request", "shift enable after request"}));

    // An effect on an object without a UI element has nothing to ask.
    auto lone = engine::SceneObject::Create("Lone")->AddComponent<ShiftEffect>();
    lone->SetEnabled(false);
    EXPECT_EQ(journal.back(), "shift disable without request");
}

TEST_F(GraphicTest, DirtyGraphicsAreRebuiltOnceAtTheEndOfTheFrame) {
    object->AddComponent<ShiftEffect>();
    Frame();
    journal.clear();
    // Counts rebuilds by the effect's entries; 6 is the length of the quad's triangle list.
    const auto rebuilds = [] { return std::count(journal.begin(), journal.end(), "shift:6"); };

    // Three requests in one frame: the first one queues the image, and the others find the dirty
    // flag already set.
    image->SetVerticesDirty();
    image->SetColor(engine::Color(1, 0, 0, 1));
    image->SetVerticesDirty();
    EXPECT_EQ(rebuilds(), 0);
    Frame();
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_EQ(image->vertexStream().vertices().front().color, (engine::Color32{255, 0, 0, 255}));
    // Without a new request the queue is empty, so this frame adds no entry.
    Frame();
    EXPECT_EQ(rebuilds(), 1);

    // An inactive element waits; it rebuilds when it comes back.
    image->SetVerticesDirty();
    object->SetActive(false);
    // The pass drops the inactive image from the queue and clears its flag, so coming back needs a
    // fresh request, which enabling the effect makes.
    Frame();
    EXPECT_EQ(rebuilds(), 1);
    object->SetActive(true);
    Frame();
    EXPECT_EQ(rebuilds(), 2);
}

TEST_F(GraphicTest, AFailingRebuildIsLoggedAndOthersStillRebuild) {
    object->AddComponent<BrokenEffect>();
    auto other = engine::SceneObject::Create("Other");
    other->AddComponent<engine::Image>();
    auto shift = other->AddComponent<ShiftEffect>();
    engine::LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "effect broke"));
    // The second image got its full list of six vertices although the first one's rebuild threw in
    // the same pass.
    EXPECT_EQ(shift->seen.size(), 6u);
    // The catch sits in the queued pass and not in Rebuild, so a direct call lets the exception
    // through.
    EXPECT_THROW(image->Rebuild(), common::InvalidOperationException);
}

TEST_F(GraphicTest, MaterialAssignmentFallsBackToTheDefaultMaterial) {
    EXPECT_FALSE(image->hasMaterialAssigned());
    EXPECT_EQ(image->material(), engine::Graphic::defaultMaterial());
    auto outline = engine::Material::Create("Outline");
    image->SetMaterial(outline);
    EXPECT_EQ(image->material(), outline);
    image->SetMaterial(nullptr);
    EXPECT_EQ(image->material(), engine::Graphic::defaultMaterial());
}

TEST_F(GraphicTest, SetNativeSizeTakesTheSpritePixelSize) {
    // There is no sprite yet, so the default size of 100 by 100 stays.
    image->SetNativeSize();
    EXPECT_EQ(image->size(), (engine::Vector2{100, 100}));
    image->SetSprite(engine::Sprite::Create("dice_3", 64, 48));
    image->SetNativeSize();
    EXPECT_EQ(image->size(), (engine::Vector2{64, 48}));
    image->Rebuild();
    // Vertex 2 is the bottom right corner, at half the size from the centre: 64 / 2 = 32 and -48 /
    // 2 = -24.
    EXPECT_EQ(image->vertexStream().vertices()[2].position, (engine::Vector3{32, -24, 0}));
}

TEST(VertexStreamTest, TriangleListsRoundTripIncludingTrailingVertices) {
    VertexStream stream;
    // Five vertices make one whole triangle and two trailing ones, which must survive the round
    // trip too.
    std::vector<UIVertex> list(5);
    for (std::size_t i = 0; i < list.size(); ++i) list[i].position.x = static_cast<float>(i);
    stream.AddTriangleList(list);
    std::vector<UIVertex> back{UIVertex{}};  // replaced, not appended to
    stream.GetTriangleList(back);
    EXPECT_EQ(back, list);

    stream.Clear();
    stream.GetTriangleList(back);
    EXPECT_TRUE(back.empty());
    stream.AddVert(list[0]);
    stream.AddVert(list[1]);
    // With two vertices the valid indices are 0 and 1, so 2 is the first one outside.
    EXPECT_THROW(stream.AddTriangle(0, 1, 2), common::ArgumentOutOfRangeException);
    EXPECT_THROW(stream.AddTriangle(-1, 0, 1), common::ArgumentOutOfRangeException);
    // The first call had two valid indices before the bad one, and still nothing was appended.
    EXPECT_EQ(stream.currentIndexCount(), 0);
}
