/*
 * Checks the mesh that a text element builds: its vertex counts, glyph positions and atlas cells,
 * and when a change of text asks for a rebuild. The mesh tests go through one helper that rebuilds
 * directly and expands the vertex stream into a triangle list, so no frame has to be stepped.
 */
#include <gtest/gtest.h>

#include "UITest.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Text.h"

namespace {

std::vector<engine::UIVertex> Mesh(engine::Text& text) {
    text.Rebuild();
    std::vector<engine::UIVertex> list;
    text.vertexStream().GetTriangleList(list);
    return list;
}

}  // namespace

using TextTest = UITest;

TEST_F(TextTest, OneQuadOfSixVerticesPerVisibleCharacter) {
    auto text = engine::SceneObject::Create("Phrase")->AddComponent<engine::Text>();
    // The number counts drawn characters: "a b\tc\n" has 3, so it gives 18 list vertices and 12
    // stored ones.
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"", 0},
        {"abc", 3},
        {"a b\tc\n", 3},
        {"快点吧，我等到花儿都谢了", 12},
        {"你好\n世界", 4},
        {"\xE3\x80\x80x\xC2\xA0y", 2},  // ideographic and no-break spaces draw nothing
        {"bad\xFF\xC3", 5},             // malformed bytes still draw, as replacement glyphs
    };
    for (const auto& [value, visible] : cases) {
        text->SetText(value);
        // One element serves all rows, so vertices left over from the row before would show up as
        // a wrong count.
        const auto list = Mesh(*text);
        EXPECT_EQ(list.size(), visible * 6) << value;
        EXPECT_EQ(text->vertexStream().currentVertCount(), static_cast<int>(visible * 4)) << value;
    }
}

TEST_F(TextTest, GlyphsAreLaidOutInOrderWithTheirOwnAtlasCells) {
    auto text = engine::SceneObject::Create("Phrase")->AddComponent<engine::Text>();
    text->SetSize({200, 100});
    text->SetFontSize(20);
    text->SetText("ab\n中");
    const auto list = Mesh(*text);
    // Stops the test here on a shorter list, because the indexes below would run past its end.
    ASSERT_EQ(list.size(), 18u);
    // Each triangle pair covers its glyph box: 'a' at the top left, 'b' after it (half width),
    // the wide character on the next line (full width).
    EXPECT_EQ(list[0].position, (engine::Vector3{-100, 50, 0}));
    // Entry 2 is the corner opposite entry 0: 10 right and 20 down, half the font size by the full
    // size.
    EXPECT_EQ(list[2].position, (engine::Vector3{-90, 30, 0}));
    EXPECT_EQ(list[6].position, (engine::Vector3{-90, 50, 0}));
    EXPECT_EQ(list[12].position, (engine::Vector3{-100, 30, 0}));
    EXPECT_EQ(list[14].position, (engine::Vector3{-80, 10, 0}));
    std::set<std::pair<float, float>> corners;
    for (std::size_t glyph = 0; glyph < 3; ++glyph)
        corners.insert({list[glyph * 6].uv0.x, list[glyph * 6].uv0.y});
    // Three distinct corners mean that no two glyphs start at the same atlas position.
    EXPECT_EQ(corners.size(), 3u);
}

TEST_F(TextTest, ChangingTheTextAsksForARebuildOnlyWhenItDiffers) {
    auto text = engine::SceneObject::Create("Phrase")->AddComponent<engine::Text>();
    text->SetText("hello");
    // Clears the dirty mark left by the first text, which would otherwise hide the effect of
    // setting an equal one.
    text->Rebuild();
    text->SetText("hello");
    EXPECT_FALSE(text->verticesDirty());
    text->SetText("bye");
    EXPECT_TRUE(text->verticesDirty());
}
