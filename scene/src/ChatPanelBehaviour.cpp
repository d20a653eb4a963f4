#include "scene/ChatPanelBehaviour.h"

#include "common/Errors.h"
#include "engine/Assets.h"
#include "engine/Transform.h"
#include "scene/ChatPanelEmoji.h"
#include "scene/ChatPanelPhrase.h"

namespace scene {

using engine::Handle;
using engine::SceneObject;

// Paired by index with emojiTexts: entry 3 here, the smile, belongs to the code "/:)". Each name
// also completes the path of a cell template, so reorder both tables together.
std::vector<std::string> ChatPanelBehaviour::emojiNames{
    "ChatPanel_Emoji_Bye",       "ChatPanel_Emoji_Tongue",   "ChatPanel_Emoji_Beat",
    "ChatPanel_Emoji_Smile",     "ChatPanel_Emoji_Dig",      "ChatPanel_Emoji_Angry",
    "ChatPanel_Emoji_Doubt",     "ChatPanel_Emoji_Contempt", "ChatPanel_Emoji_Complacent",
    "ChatPanel_Emoji_Terrified", "ChatPanel_Emoji_Cry",      "ChatPanel_Emoji_Wipe",
    "ChatPanel_Emoji_Faint",     "ChatPanel_Emoji_Handclap", "ChatPanel_Emoji_Lust",
    "ChatPanel_Emoji_Teeth",
};

std::vector<std::string> ChatPanelBehaviour::emojiTexts{
    "/bye", "/:P", "/xx", "/:)",   "/dig", "/:@",       "/?",  "/]-|",
    "/8-)", "/:!", "/:[", "/wipe", "/;@",  "/handclap", "/:B", "/:D",
};

void ChatPanelBehaviour::Start() {
    if (!createWhenStart || created) return;
    CreatePhrases();
    CreateEmojis();
    created = true;
}

// Looks the path up only while the cached handle is empty, then reuses the object found.
Handle<SceneObject> ChatPanelBehaviour::Content(Handle<SceneObject>& cache, const char* path) {
    if (cache) return cache;
    cache = transform()->Find(path)->sceneObject();
    return cache;
}

Handle<SceneObject> ChatPanelBehaviour::PhraseContent() {
    return Content(_phraseContent, kPhraseContentPath);
}

Handle<SceneObject> ChatPanelBehaviour::EmojiContent() {
    return Content(_emojiContent, kEmojiContentPath);
}

void ChatPanelBehaviour::SetPhrases(std::optional<std::vector<std::string>> newPhrases) {
    phrases = std::move(newPhrases);
}

// Rebuilds regardless of createWhenStart and created; setting created afterwards keeps a later
// Start from building the lists again.
void ChatPanelBehaviour::CreatePhrasesAndEmojis() {
    const Handle<ChatPanelBehaviour> self(this);
    CreatePhrases();
    self->CreateEmojis();
    self->created = true;
}

void ChatPanelBehaviour::RemoveCells(Handle<SceneObject> (ChatPanelBehaviour::*content)()) {
    // Destruction waits for the end of the frame, so the count holds still and every child
    // present now goes.
    for (int i = 0; i < (this->*content)()->transform()->childCount(); ++i)
        engine::Object::Destroy((this->*content)()->transform()->GetChild(i)->sceneObject());
}

template <class Cell>
Handle<Cell> ChatPanelBehaviour::MakeCell(const std::string& templatePath,
                                          Handle<SceneObject> (ChatPanelBehaviour::*content)()) {
    const Handle<ChatPanelBehaviour> self(this);
    const Handle<SceneObject> cell = engine::Object::Instantiate(engine::Resources::Load(templatePath));
    // The copy's hooks ran inside Instantiate and may have destroyed this panel.
    const Handle<engine::Transform> placement = cell->transform();
    placement->SetParent(((*self).*content)()->transform(), true);
    // Set after parenting, so the cell ends with local scale one whatever the reparenting did to
    // it.
    placement->SetLocalScale(engine::Vector3::one());
    Handle<Cell> component = cell->GetComponent<Cell>();
    // Assigned only after Instantiate has returned, so hooks that ran inside it cannot rely on
    // this field.
    component->chatPanel = self;
    return component;
}

void ChatPanelBehaviour::CreatePhrases() {
    const Handle<ChatPanelBehaviour> self(this);
    RemoveCells(&ChatPanelBehaviour::PhraseContent);
    // Checked after the removal: with no phrase list set, the old cells still go, and the
    // exception keeps Start from reaching the emojis or setting created.
    if (!phrases) throw common::NullReferenceException();
    // The array as it is now, as if iterated in place: a cell's hooks may replace it meanwhile.
    const std::vector<std::string> texts = *phrases;
    for (const std::string& text : texts) {
        self->MakeCell<ChatPanelPhrase>(kPhraseTemplate, &ChatPanelBehaviour::PhraseContent)->SetPhrase(text);
    }
}

void ChatPanelBehaviour::CreateEmojis() {
    const Handle<ChatPanelBehaviour> self(this);
    RemoveCells(&ChatPanelBehaviour::EmojiContent);
    // The table is read again on every pass: a script may replace it from a cell's hook.
    for (std::size_t i = 0; i < emojiNames.size(); ++i) {
        self->MakeCell<ChatPanelEmoji>(kEmojiTemplateFolder + emojiNames[i],
                                       &ChatPanelBehaviour::EmojiContent);
    }
}

void ChatPanelBehaviour::SendChatMessage(const std::optional<std::string>&) {}

// Returns the name for the first code in table order that begins the text, so "/:) hello" matches
// entry 3 and gives "ChatPanel_Emoji_Smile". Where one code is a prefix of another, the earlier
// entry wins.
std::optional<std::string> ChatPanelBehaviour::GetEmojiName(const std::optional<std::string>& chatContent) {
    if (!chatContent) throw common::NullReferenceException();
    const std::string_view text = *chatContent;
    if (!text.starts_with('/')) return std::nullopt;
    // Ordinal prefix tests: the table's codes are plain ASCII.
    for (std::size_t k = 0; k < emojiTexts.size(); ++k) {
        if (!text.starts_with(emojiTexts[k])) continue;
        // The tables can differ in length once replaced; a code without a partner gives no name.
        if (k < emojiNames.size()) return emojiNames[k];
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace scene
