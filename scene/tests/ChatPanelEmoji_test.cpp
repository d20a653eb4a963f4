/*
 * Pins down how an emoji cell picks its sprite: the whole part of engine time times speed, modulo
 * the number of sprites, with the image written only when that index changes. Each test builds
 * cells from a JSON template, steps the fixture's clock and compares the sprite on the image with
 * one loaded by path. Time adds up from step to step, so an expected frame follows from the sum of
 * the advances so far.
 */
#include "scene/ChatPanelEmoji.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFixture.h"

namespace scene::testing {
namespace {

using engine::Handle;
using engine::Sprite;

class ChatPanelEmojiTest : public ChatFixture {
  protected:
    Handle<ChatPanelEmoji> Cell(const std::string& sprites, const std::string& speed,
                                const std::string& name) {
        return Build(EmojiTemplate(name, "/x", sprites, speed), name)->GetComponent<ChatPanelEmoji>();
    }
    Handle<ChatPanelEmoji> FourFrames(const std::string& name = "Cell") {
        return Cell(R"([{"asset":"ChatPanel/Sprites/frame0"},{"asset":"ChatPanel/Sprites/frame1"},
                        {"asset":"ChatPanel/Sprites/frame2"},{"asset":"ChatPanel/Sprites/frame3"}])",
                    "8", name);
    }
    static Handle<Sprite> Shown(const Handle<ChatPanelEmoji>& cell) {
        return cell->GetComponent<engine::Image>()->sprite();
    }
    // Hides the fixture's own Frame, so clock steps must be written SceneFixture::Frame; a plain
    // Frame(0.3) would convert to int and load frame0 without moving time.
    static Handle<Sprite> Frame(int f) {
        return engine::Resources::Load<Sprite>("ChatPanel/Sprites/frame" + std::to_string(f));
    }
};

TEST_F(ChatPanelEmojiTest, TheFrameFollowsTheTimeSinceStartAndIsSetOnlyWhenItMoves) {
    auto cell = FourFrames();
    // The template shows another sprite than frame 0, so an untouched image is visible.
    const Handle<Sprite> marker = Sprite::Create("marker", 8, 8);
    cell->GetComponent<engine::Image>()->SetSprite(marker);
    struct Step {
        double advance;
        Handle<Sprite> expected;
    };
    const std::vector<Step> steps{
        {0.1, marker},     // 0.8 frames: index 0 as at the start, nothing set
        {0.05, Frame(1)},  // 1.2
        {1.15, Frame(2)},  // 1.3 s: 10.4 frames, 10 modulo 4
        {0.05, Frame(2)},  // 10.8: the same index
    };
    for (const Step& s : steps) {
        SceneFixture::Frame(s.advance);
        EXPECT_EQ(Shown(cell), s.expected) << "at " << engine::Time::time();
    }
    // Nothing is set while the index stays: a sprite put there by hand survives.
    cell->GetComponent<engine::Image>()->SetSprite(marker);
    SceneFixture::Frame(0.01);
    EXPECT_EQ(Shown(cell), marker);
}

TEST_F(ChatPanelEmojiTest, CellsMadeAtDifferentTimesShareOnePhase) {
    auto early = FourFrames("Early");
    SceneFixture::Frame(0.3);
    // At the check this cell is 0.1 s old. Counted from its own start it would be at 0.8 and show
    // frame 0, not frame 3.
    auto late = FourFrames("Late");
    SceneFixture::Frame(0.1);  // 3.2 frames
    EXPECT_EQ(Shown(early), Frame(3));
    EXPECT_EQ(Shown(late), Frame(3));
}

TEST_F(ChatPanelEmojiTest, NoSpritesOrNoForwardSpeedKeepsTheSpriteAndFailsNothing) {
    const std::string four = R"([{"asset":"ChatPanel/Sprites/frame0"},{"asset":"ChatPanel/Sprites/frame1"}])";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[]", "8"}, {four, "-8"}, {four, "-0.5"}, {four, "0"}};
    int n = 0;
    std::vector<Handle<ChatPanelEmoji>> cells;
    for (const auto& [sprites, speed] : cases)
        cells.push_back(Cell(sprites, speed, "Cell" + std::to_string(n++)));
    // Opened after the cells are built, so only what the frames log is counted.
    engine::LogCapture log;
    // At speed -8 the first step already gives -2.96, a negative index if used as it is. At -0.5
    // all five steps reach only -0.925, which truncates to 0.
    for (int f = 0; f < 5; ++f) SceneFixture::Frame(0.37);
    EXPECT_TRUE(log.entries().empty());
    for (const auto& cell : cells) EXPECT_EQ(Shown(cell), Frame(0)) << cell->GetName();
    // A speed that is not a number, set by code, behaves the same.
    cells[1]->speed = std::numeric_limits<float>::quiet_NaN();
    SceneFixture::Frame(0.37);
    EXPECT_EQ(Shown(cells[1]), Frame(0));
}

}  // namespace
}  // namespace scene::testing
