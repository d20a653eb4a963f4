/*
 * Builds the files and objects the chat tests run on. SetUp saves the static emoji tables and
 * writes templates made from them, Panel builds a panel from JSON, and the static helpers look up
 * its lists and their cells. Tests may replace the tables or rewrite a template after SetUp,
 * because TearDown puts the saved tables back and the next SetUp writes the templates anew.
 */
#pragma once
// A chat panel world: the phrase cell template and the 16 emoji cell templates in the resources
// folder (each emoji with four 8 x 8 sprite frames at 8 frames per second), and a panel with both
// list paths. The emoji table is put back after every test.
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "scene/ChatPanelBehaviour.h"

namespace scene::testing {

class ChatFixture : public SceneFixture {
  public:
    // Must match the position written into the phrase template in SetUp; tests compare a cell's
    // world position with it.
    static constexpr engine::Vector3 kTemplatePosition{5, 1, 0};

    void SetUp() override {
        SceneFixture::SetUp();
        // Saved before anything else uses the tables, because the templates below are named after
        // these copies and TearDown restores from them.
        defaultNames = ChatPanelBehaviour::emojiNames;
        defaultTexts = ChatPanelBehaviour::emojiTexts;
        // The scale of 2 differs from the 1 that tests expect of a built cell, so a scale that is
        // not reset shows up. The label is inactive, so finding its text takes a search that
        // includes inactive children.
        WriteResource(ChatPanelBehaviour::kPhraseTemplate,
                      R"({"name":"ChatPanel_Phrase","transform":{"position":[5,1,0],"scale":[2,2,2]},
                          "components":[{"type":"ChatPanelPhrase"},{"type":"Engine.Button"}],
                          "children":[{"name":"Label","active":false,"components":[{"type":"Engine.Text"}]}]})");
        for (int f = 0; f < 4; ++f)
            WriteResource("ChatPanel/Sprites/frame" + std::to_string(f), R"({"width":8,"height":8})",
                          ".sprite.json");
        // Relies on both tables having the same length, as defaultTexts is indexed by the position
        // in defaultNames.
        for (std::size_t i = 0; i < defaultNames.size(); ++i) {
            WriteResource(
                ChatPanelBehaviour::kEmojiTemplateFolder + defaultNames[i],
                EmojiTemplate(defaultNames[i], defaultTexts[i], R"([{"asset":"ChatPanel/Sprites/frame0"},
                              {"asset":"ChatPanel/Sprites/frame1"},{"asset":"ChatPanel/Sprites/frame2"},
                              {"asset":"ChatPanel/Sprites/frame3"}])",
                              "8"));
        }
    }
    void TearDown() override {
        // The tables are static and would otherwise carry a test's replacements into the next
        // test.
        ChatPanelBehaviour::emojiNames = defaultNames;
        ChatPanelBehaviour::emojiTexts = defaultTexts;
        SceneFixture::TearDown();
    }

    // All arguments are pasted into the JSON unescaped: name and code must hold no quotes or
    // backslashes, while sprites must be a complete JSON array and speed a JSON number.
    static std::string EmojiTemplate(const std::string& name, const std::string& code,
                                     const std::string& sprites, const std::string& speed) {
        return R"({"name":")" + name +
               R"(","components":[{"type":"Engine.Image","fields":{"m_Sprite":{"asset":"ChatPanel/Sprites/frame0"}}},
                   {"type":"ChatPanelEmoji","fields":{"emojiText":")" +
               code + R"(","speed":)" + speed + R"(,"sprites":)" + sprites +
               R"(}},{"type":"Engine.Button"}]})";
    }

    // A panel at (100, 50) whose list contents sit at (10, 0) below it with scale one half.
    engine::Handle<ChatPanelBehaviour> Panel(bool createWhenStart, const std::string& phrasesJson) {
        // Content ends up at (110, 50) in the world with scale one half. That differs from the
        // cell template in both respects, so a cell attached with the wrong placement or scale can
        // be told apart.
        const std::string list = R"({"name":"Viewport","children":[{"name":"Content",
            "transform":{"position":[10,0,0],"scale":[0.5,0.5,0.5]}}]})";
        // phrasesJson goes in as raw JSON, so a test can pass "null" for phrases that are not set
        // as well as an array. The same list text is used under both scroll views, which gives the
        // two content paths the same shape.
        return Build(R"({"name":"ChatPanel","transform":{"position":[100,50,0]},
            "components":[{"type":"ChatPanelBehaviour","fields":{"createWhenStart":)" +
                         std::string(createWhenStart ? "true" : "false") + R"(,"phrases":)" + phrasesJson +
                         R"(}}],
            "children":[{"name":"PhraseSV","children":[)" +
                         list + R"(]},{"name":"EmojiSV","children":[)" + list + "]}]}",
                     "ChatPanel")
            ->GetComponent<ChatPanelBehaviour>();
    }

    static engine::Handle<engine::SceneObject> ContentOf(const engine::Handle<ChatPanelBehaviour>& panel,
                                                         const char* path) {
        // A path that leads nowhere gives a null handle here, so a test can look for a list it has
        // destroyed without an exception.
        auto t = panel->transform()->Find(path);
        return t ? t->sceneObject() : engine::Handle<engine::SceneObject>();
    }
    static engine::Handle<engine::SceneObject> PhraseContentOf(
        const engine::Handle<ChatPanelBehaviour>& panel) {
        return ContentOf(panel, ChatPanelBehaviour::kPhraseContentPath);
    }
    static engine::Handle<engine::SceneObject> EmojiContentOf(
        const engine::Handle<ChatPanelBehaviour>& panel) {
        return ContentOf(panel, ChatPanelBehaviour::kEmojiContentPath);
    }
    // Returns handles in sibling order. Cells given to Destroy are still counted until the frame
    // ends, so tests call Frame before counting what a rebuild left.
    static std::vector<engine::Handle<engine::SceneObject>> Children(
        const engine::Handle<engine::SceneObject>& go) {
        std::vector<engine::Handle<engine::SceneObject>> out;
        for (int i = 0; i < go->transform()->childCount(); ++i)
            out.push_back(go->transform()->GetChild(i)->sceneObject());
        return out;
    }

    // Copies of the static tables as they were before the test; tests also read them as the
    // expected names and codes.
    std::vector<std::string> defaultNames;
    std::vector<std::string> defaultTexts;
};

}  // namespace scene::testing
