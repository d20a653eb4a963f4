// The sprite sheet: frame order in both directions, and when it steps.
#include "scene/AnimationUVTexture.h"

#include <cmath>
#include <vector>

#include "RendererFixture.h"

namespace {

using engine::Vector2;
using scene::AnimationUVTexture;

// Adds an animated sheet to the renderer fixture. The tests drive it with frames of chosen length
// and judge it only by the scale and offset it writes to the material.
class AnimationUVTextureTest : public scene::testing::RendererFixture {
  protected:
    // The fields are set after AddComponent but before the first Frame, so the component starts
    // with these values and not its defaults.
    engine::Handle<engine::Renderer> Sheet(int tileX, int tileY, bool forward, int countPerSecond) {
        auto renderer = RendererWith(1);
        auto sheet = renderer->sceneObject()->AddComponent<AnimationUVTexture>();
        sheet->tileX = tileX;
        sheet->tileY = tileY;
        sheet->isForward = forward;
        sheet->countPerSecond = countPerSecond;
        return renderer;
    }
    Vector2 Offset(const engine::Handle<engine::Renderer>& r) { return r->material()->mainTextureOffset; }
};

}  // namespace

// Offsets are in fractions of the texture: a 4 x 2 sheet has cells 0.25 wide and 0.5 high. Forward
// play starts at (0, 0.5), goes along the row and then on to y = 1, which on a repeating texture
// shows the same row as y = 0. Backward play starts at (0.75, 0) and runs the other way.
TEST_F(AnimationUVTextureTest, PlaysAFourByTwoSheetForwardAndBackward) {
    struct Case {
        bool forward;
        // The first two entries are equal because the first step writes the starting cell again;
        // only the second step moves on. The last entries run past the eighth cell to show the
        // sheet looping.
        std::vector<Vector2> offsets;  // at the start, then after each step
    };
    for (const Case& c : {Case{true,
                               {{0, 0.5f},
                                {0, 0.5f},
                                {0.25f, 0.5f},
                                {0.5f, 0.5f},
                                {0.75f, 0.5f},
                                {0, 1},
                                {0.25f, 1},
                                {0.5f, 1},
                                {0.75f, 1},
                                {0, 0.5f},
                                {0.25f, 0.5f}}},
                          Case{false,
                               {{0.75f, 0},
                                {0.75f, 0},
                                {0.5f, 0},
                                {0.25f, 0},
                                {0, 0},
                                {0.75f, 0.5f},
                                {0.5f, 0.5f},
                                {0.25f, 0.5f},
                                {0, 0.5f},
                                {0.75f, 0},
                                {0.5f, 0}}}}) {
        SCOPED_TRACE(c.forward ? "forward" : "backward");
        auto sheet = Sheet(4, 2, c.forward, 10);
        Frame(0);  // starts; no time has passed
        EXPECT_EQ(sheet->material()->mainTextureScale, (Vector2{0.25f, 0.5f}));
        std::vector<Vector2> seen{Offset(sheet)};
        for (std::size_t i = 1; i < c.offsets.size(); ++i) {
            // At 10 cells a second the period is 0.1 s, so 0.15 s is enough for a step in each
            // frame, and the time left over must not cause a second one.
            Frame(0.15);  // more than a period: one step each
            seen.push_back(Offset(sheet));
        }
        EXPECT_EQ(seen, c.offsets);
        // Destroyed at once, so that the sheet of one direction does not go on playing during the
        // next case.
        engine::Object::DestroyImmediate(sheet->sceneObject());
    }
}

// A step needs strictly more than one period of stored time and uses up one period. At 4 a second
// the period is 0.25 s: a first frame of 0.25 is not enough, the second makes 0.5 and steps, and
// the 0.25 left is again not enough. A single frame of 1.0 s is paid out over three frames,
// leaving 0.75, 0.5 and then 0.25.
TEST_F(AnimationUVTextureTest, StepsOnlyOncePastThePeriodAndAtMostOnceAFrame) {
    struct Case {
        const char* name;
        // Zero means the sheet stands still however long the frames are, so the period must not
        // come out as a division by zero that lets a step through.
        int countPerSecond;
        std::vector<double> frames;
        std::vector<bool> steps;
    };
    for (const Case& c :
         {Case{"no frames a second", 0, {10, 10, 1000}, {false, false, false}},
          Case{"exactly the period", 4, {0.25, 0.25, 0}, {false, true, false}},
          Case{"several periods in one frame", 4, {1.0, 0, 0, 0}, {true, true, true, false}}}) {
        SCOPED_TRACE(c.name);
        auto sheet = Sheet(4, 2, true, c.countPerSecond);
        Frame(0);
        std::vector<bool> steps;
        for (double seconds : c.frames) {
            // The marker lies outside any cell's offset, so even a step that writes the same cell
            // again is noticed.
            sheet->material()->mainTextureOffset = {-9, -9};  // a step writes the offset
            Frame(seconds);
            steps.push_back(Offset(sheet) != Vector2(-9, -9));
        }
        EXPECT_EQ(steps, c.steps);
        engine::Object::DestroyImmediate(sheet->sceneObject());
    }
}

// Tile counts of 0 and -3 both act as 1, which gives a scale of (1, 1) and a single cell.
TEST_F(AnimationUVTextureTest, TilesBelowOnePlayAsOneAndNoRendererWritesNothing) {
    auto sheet = Sheet(0, -3, true, 10);
    // The object without a renderer gets a running rate as well, so its update has reason to step,
    // and the empty log at the end covers it too.
    engine::SceneObject::Create("Bare")->AddComponent<AnimationUVTexture>()->countPerSecond = 10;
    Frame(0);
    EXPECT_EQ(sheet->material()->mainTextureScale, (Vector2{1, 1}));
    for (int i = 0; i < 4; ++i) {
        Frame(0.15);
        const Vector2 offset = Offset(sheet);
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_TRUE(offset.y == 0.0f || offset.y == 1.0f)
            << offset.y;  // the one frame, on a repeating texture
    }
    EXPECT_TRUE(log.entries().empty());
}
