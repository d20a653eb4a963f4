#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChatFixture.h"
#include "common/testing/CaseName.h"
#include "engine/ui/Text.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/ChatPanelEmoji.h"
#include "scene/ChatPanelPhrase.h"

namespace scene::testing {
namespace {

using engine::Handle;
using engine::SceneObject;

class ChatPanelBehaviourTest : public ChatFixture {};

using common::testing::CaseName;
constexpr auto kCaseName = [](const auto& info) { return CaseName(info.param.name); };

// A cell component from a downloaded template may run script code when it wakes; this one
// destroys the panel that is building it, at once.
struct PanelBreaker : engine::Behaviour {
    // The type string by which a JSON template asks for this component.
    static constexpr const char* kScriptName = "Test.PanelBreaker";
    // Static because the instance is made while a template is loaded, where a test has no chance
    // to set a field on it. The test must clear it afterwards.
    static inline Handle<SceneObject> victim;
    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
    }
    void Awake() override {
        // Immediate, so the panel is already gone when control returns to the build that created
        // this cell; a plain Destroy would leave it alive until the end of the frame.
        if (victim) engine::Object::DestroyImmediate(victim);
    }
};

// The expected pairs are spelled out here and compared by index, so a change of order fails as
// well as a change of text. The last check also shows that no code is caught by an earlier one
// that is a prefix of it.
TEST_F(ChatPanelBehaviourTest, TheEmojiTableMapsEachCodeToItsTemplate) {
    const std::vector<std::pair<const char*, const char*>> table{
        {"ChatPanel_Emoji_Bye", "/bye"},        {"ChatPanel_Emoji_Tongue", "/:P"},
        {"ChatPanel_Emoji_Beat", "/xx"},        {"ChatPanel_Emoji_Smile", "/:)"},
        {"ChatPanel_Emoji_Dig", "/dig"},        {"ChatPanel_Emoji_Angry", "/:@"},
        {"ChatPanel_Emoji_Doubt", "/?"},        {"ChatPanel_Emoji_Contempt", "/]-|"},
        {"ChatPanel_Emoji_Complacent", "/8-)"}, {"ChatPanel_Emoji_Terrified", "/:!"},
        {"ChatPanel_Emoji_Cry", "/:["},         {"ChatPanel_Emoji_Wipe", "/wipe"},
        {"ChatPanel_Emoji_Faint", "/;@"},       {"ChatPanel_Emoji_Handclap", "/handclap"},
        {"ChatPanel_Emoji_Lust", "/:B"},        {"ChatPanel_Emoji_Teeth", "/:D"},
    };
    ASSERT_EQ(ChatPanelBehaviour::emojiNames.size(), table.size());
    ASSERT_EQ(ChatPanelBehaviour::emojiTexts.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(ChatPanelBehaviour::emojiNames[i], table[i].first) << i;
        EXPECT_EQ(ChatPanelBehaviour::emojiTexts[i], table[i].second) << i;
        EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(std::string(table[i].second)), table[i].first) << i;
    }
}

// "/byebye" matches because it begins with "/bye". The match starts at the first character and
// respects case, so " /bye" and "/BYE" find nothing, and neither does "/", which is shorter than
// every code.
TEST_F(ChatPanelBehaviourTest, GetEmojiNameIsAPrefixTestWhoseFirstMatchInTableOrderWins) {
    using Opt = std::optional<std::string>;
    const std::vector<std::pair<std::string, Opt>> cases{
        {"/:D", "ChatPanel_Emoji_Teeth"},
        {"/byebye", "ChatPanel_Emoji_Bye"},
        {"/?x", "ChatPanel_Emoji_Doubt"},
        {"/dig it", "ChatPanel_Emoji_Dig"},
        {"hello", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {" /bye", std::nullopt},
        {"/BYE", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(text), expected) << text;
    // An absent text throws, whereas the empty text above is merely no match.
    EXPECT_THROW(ChatPanelBehaviour::GetEmojiName(std::nullopt), common::NullReferenceException);

    // Replaced tables: the earlier of two matching codes wins, and a code past the end of the
    // names matches into nothing.
    ChatPanelBehaviour::emojiTexts = {"/a", "/ab"};
    // "/abc" begins with both codes, so the result "A" can come only from the order of the table
    // and not from the longest match.
    ChatPanelBehaviour::emojiNames = {"A", "AB"};
    EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(std::string("/abc")), "A");
    ChatPanelBehaviour::emojiNames = defaultNames;
    ChatPanelBehaviour::emojiTexts = defaultTexts;
    // There are now 17 codes but still 16 names. The match at index 16 must give no name instead
    // of reading past the end, and codes before it must work as usual.
    ChatPanelBehaviour::emojiTexts.push_back("/seventeen");
    EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(std::string("/seventeen")), std::nullopt);
    EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(std::string("/:D")), "ChatPanel_Emoji_Teeth");
}

struct StartCase {
    const char* name;
    bool createWhenStart;
    std::function<void(ChatPanelBehaviour&)> beforeStart;
    bool startBuilds;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class ChatPanelBehaviourStart : public ChatPanelBehaviourTest,
                                public ::testing::WithParamInterface<StartCase> {};

TEST_P(ChatPanelBehaviourStart, StartBuildsBothListsOnceUnlessAlreadyBuilt) {
    const StartCase& c = GetParam();
    Handle<ChatPanelBehaviour> panel = Panel(c.createWhenStart, R"(["a", "b"])");
    std::vector<Handle<SceneObject>> early;
    if (c.beforeStart) {
        c.beforeStart(*panel);
        early = Children(PhraseContentOf(panel));
    }
    Frame();
    const auto phrases = Children(PhraseContentOf(panel));
    const auto emojis = Children(EmojiContentOf(panel));
    const bool built = c.startBuilds || c.beforeStart;
    EXPECT_EQ(phrases.size(), built ? 2u : 0u);
    EXPECT_EQ(emojis.size(), c.startBuilds || c.beforeStart ? 16u : 0u);
    for (const auto& cell : early) EXPECT_EQ(static_cast<bool>(cell), !c.startBuilds);
    // A later start-like call does not build again: only the script's build methods do.
    Frame();
    EXPECT_EQ(Children(PhraseContentOf(panel)), phrases);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatPanelBehaviourStart,
    ::testing::Values(StartCase{"createWhenStart", true, nullptr, true},
                      StartCase{"not createWhenStart", false, nullptr, false},
                      StartCase{"built by a script before start", true,
                                [](ChatPanelBehaviour& p) { p.CreatePhrasesAndEmojis(); }, false},
                      StartCase{"only the phrases built before start", true,
                                [](ChatPanelBehaviour& p) { p.CreatePhrases(); }, true}),
    kCaseName);

// The second list is shorter than the first, so an old cell left over would show in the final
// count.
TEST_F(ChatPanelBehaviourTest, ARebuildRemovesEveryOldCellAtTheEndOfTheFrameAndBuildsTheNewOnesInOrder) {
    Handle<ChatPanelBehaviour> panel = Panel(false, R"(["1", "2", "3", "4", "5"])");
    Frame();
    panel->CreatePhrases();
    Frame();
    const Handle<SceneObject> content = PhraseContentOf(panel);
    const auto old = Children(content);
    ASSERT_EQ(old.size(), 5u);

    panel->SetPhrases(std::vector<std::string>{"hello", "well played", "again?"});
    EXPECT_EQ(Children(content).size(), 5u) << "SetPhrases does not rebuild";
    panel->CreatePhrases();
    // The 5 old cells and the 3 new ones exist side by side until the frame ends.
    EXPECT_EQ(content->transform()->childCount(), 8) << "the old cells stay until the end of the frame";
    Frame();
    for (const auto& cell : old) EXPECT_FALSE(cell);
    const auto cells = Children(content);
    ASSERT_EQ(cells.size(), 3u);
    const std::vector<std::string> expected{"hello", "well played", "again?"};
    // Sibling order must follow the order of the phrases.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        auto phrase = cells[i]->GetComponent<ChatPanelPhrase>();
        EXPECT_EQ(phrase->Phrase(), expected[i]);
        ASSERT_TRUE(phrase->TextComponent()) << "the label is an inactive child";
        EXPECT_EQ(phrase->TextComponent()->text(), expected[i]);
        EXPECT_EQ(phrase->chatPanel, panel);
        // The template has scale 2 and the content one half; the cell's local scale is set to one
        // regardless of either.
        EXPECT_EQ(cells[i]->transform()->localScale(), engine::Vector3::one());
        // The content lies at (110, 50), so a cell placed relative to its parent would not be
        // found at (5, 1).
        EXPECT_EQ(cells[i]->transform()->position(), kTemplatePosition) << "world placement kept";
    }

    // The emoji list is built here for the first time, separately from the phrases, with one cell
    // for each entry of the table and in its order.
    panel->CreateEmojis();
    Frame();
    const auto emojis = Children(EmojiContentOf(panel));
    ASSERT_EQ(emojis.size(), 16u);
    for (std::size_t i = 0; i < emojis.size(); ++i) {
        auto emoji = emojis[i]->GetComponent<ChatPanelEmoji>();
        EXPECT_EQ(emoji->emojiText, defaultTexts[i]) << "from the template";
        EXPECT_EQ(emoji->chatPanel, panel);
        EXPECT_EQ(emojis[i]->transform()->localScale(), engine::Vector3::one());
    }
}

// PhraseContent keeps the object it found and searches by path again only once that object is
// destroyed.
TEST_F(ChatPanelBehaviourTest, TheContentObjectsAreKeptAndLookedUpAgainOnceDestroyed) {
    Handle<ChatPanelBehaviour> panel = Panel(false, "[]");
    const Handle<SceneObject> first = panel->PhraseContent();
    ASSERT_EQ(first, PhraseContentOf(panel));
    // After the renaming a search by path would find nothing, so an equal handle proves that the
    // kept one was returned.
    first->SetName("Renamed");
    EXPECT_EQ(panel->PhraseContent(), first) << "kept while it lives";
    engine::Object::Destroy(first);
    Frame();
    EXPECT_THROW(panel->PhraseContent(), common::NullReferenceException) << "no Content left";
    const Handle<SceneObject> second = SceneObject::Create("Content");
    // The new object is put at the path the panel searches; its handle differs from the first one,
    // so this can only be a fresh lookup.
    second->transform()->SetParent(panel->transform()->Find("PhraseSV/Viewport"));
    EXPECT_EQ(panel->PhraseContent(), second);
    EXPECT_EQ(panel->EmojiContent(), EmojiContentOf(panel));
}

struct FailureCase {
    const char* name;
    const char* phrases;
    std::function<void(ChatFixture&, Handle<ChatPanelBehaviour>)> prepare;
    std::function<void(ChatPanelBehaviour&)> action;
    const char* error;                    // the exception's kind name
    std::size_t phraseCells, emojiCells;  // after the frame
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ChatPanelBehaviourFailure : public ChatPanelBehaviourTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ChatPanelBehaviourFailure, FailuresKeepWhatWasDoneBeforeThem) {
    const FailureCase& c = GetParam();
    Handle<ChatPanelBehaviour> panel = Panel(false, c.phrases);
    // One old cell in each list, made by hand.
    for (const Handle<SceneObject>& content : {PhraseContentOf(panel), EmojiContentOf(panel)})
        SceneObject::Create("old")->transform()->SetParent(content->transform());
    Handle<SceneObject> phraseContent = PhraseContentOf(panel);
    if (c.prepare) c.prepare(*this, panel);
    std::string kind;
    try {
        c.action(*panel);
    } catch (const common::Exception& e) {
        kind = e.KindName();
    }
    EXPECT_EQ(kind, c.error);
    Frame();
    EXPECT_EQ(phraseContent ? Children(phraseContent).size() : 0u, c.phraseCells);
    EXPECT_EQ(Children(EmojiContentOf(panel)).size(), c.emojiCells);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().rootCount(), 1) << "no cell left outside the lists";
}

void CreatePhrases(ChatPanelBehaviour& p) {
    p.CreatePhrases();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatPanelBehaviourFailure,
    ::testing::Values(
        FailureCase{"missing content path", R"(["a"])",
                    [](ChatFixture&, Handle<ChatPanelBehaviour> p) {
                        engine::Object::DestroyImmediate(
                            p->transform()->Find("PhraseSV/Viewport")->sceneObject());
                    },
                    CreatePhrases, "NullReferenceException", 0, 1},
        FailureCase{"phrases not set", "null", nullptr, CreatePhrases, "NullReferenceException", 0, 1},
        FailureCase{"a template that cannot be loaded", R"(["a"])",
                    [](ChatFixture&, Handle<ChatPanelBehaviour>) {
                        ChatPanelBehaviour::emojiNames = {"ChatPanel_Emoji_Bye", "ChatPanel_Emoji_Missing",
                                                          "ChatPanel_Emoji_Cry"};
                    },
                    [](ChatPanelBehaviour& p) { p.CreateEmojis(); }, "ArgumentException", 1, 1},
        FailureCase{"a template without its cell component", R"(["a", "b"])",
                    [](ChatFixture& f, Handle<ChatPanelBehaviour>) {
                        f.WriteResource(ChatPanelBehaviour::kPhraseTemplate, R"({"name":"NotACell"})");
                    },
                    CreatePhrases, "NullReferenceException", 1, 1}),
    kCaseName);

// The first cell destroys the panel as it wakes. The build must notice this through its handle and
// throw before it makes the second cell or any emoji.
TEST_F(ChatPanelBehaviourTest, ABuildWhosePanelDiesInACellsHookStopsThere) {
    // Registered before the template below is loaded, since the JSON refers to the type by its
    // string.
    engine::ComponentRegistry::Register<PanelBreaker>();
    WriteResource(
        ChatPanelBehaviour::kPhraseTemplate,
        R"({"name":"Cell","components":[{"type":"Test.PanelBreaker"},{"type":"ChatPanelPhrase"}]})");
    Handle<ChatPanelBehaviour> panel = Panel(false, R"(["a", "b"])");
    PanelBreaker::victim = panel->sceneObject();
    EXPECT_THROW(panel->CreatePhrasesAndEmojis(), common::NullReferenceException);
    // Cleared so that the static handle does not reach into later tests.
    PanelBreaker::victim = nullptr;
    EXPECT_FALSE(panel);
    Frame();
    EXPECT_EQ(engine::SceneManager::GetActiveScene().rootCount(), 1) << "only the first cell, left as a root";
}

enum class PanelState { Set, Unset, Gone };

struct ClickCase {
    const char* name;
    PanelState state;
    bool phraseFails;  // an emoji cell never fails
    friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class ChatPanelBehaviourClicks : public ChatPanelBehaviourTest,
                                 public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ChatPanelBehaviourClicks, ClicksOfTheCellsAndTheirButtonsSendThroughThePanelAndAPhraseCellNeedsOne) {
    const ClickCase& c = GetParam();
    Handle<ChatPanelBehaviour> panel = Panel(false, R"(["hi"])");
    panel->CreatePhrasesAndEmojis();
    auto phrase = Children(PhraseContentOf(panel))[0]->GetComponent<ChatPanelPhrase>();
    auto emoji = Children(EmojiContentOf(panel))[0]->GetComponent<ChatPanelEmoji>();
    if (c.state == PanelState::Unset) {
        phrase->chatPanel = nullptr;
        emoji->chatPanel = nullptr;
    } else if (c.state == PanelState::Gone) {
        for (auto& cell : {phrase->sceneObject(), emoji->sceneObject()})
            cell->transform()->SetParent(nullptr);
        engine::Object::Destroy(panel->sceneObject());
        Frame();
    }
    // A tap on the cell's button is a click of the cell.
    auto tapPhrase = [&] { phrase->GetComponent<engine::Button>()->onClick().Invoke(); };
    auto tapEmoji = [&] { emoji->GetComponent<engine::Button>()->onClick().Invoke(); };
    if (c.phraseFails) {
        EXPECT_THROW(phrase->OnClick(), common::NullReferenceException);
        EXPECT_THROW(tapPhrase(), common::NullReferenceException);
    } else {
        EXPECT_NO_THROW(phrase->OnClick());
        EXPECT_NO_THROW(tapPhrase());
    }
    EXPECT_NO_THROW(emoji->OnClick());
    EXPECT_NO_THROW(tapEmoji());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatPanelBehaviourClicks,
                         ::testing::Values(ClickCase{"panel set", PanelState::Set, false},
                                           ClickCase{"panel unset", PanelState::Unset, true},
                                           ClickCase{"panel gone", PanelState::Gone, true}),
                         kCaseName);

}  // namespace
}  // namespace scene::testing
