#pragma once
// The table chat panel: fills a phrase list and an emoji list with cells made from resource
// templates, and holds the emoji table that maps chat codes ("/:D") to emoji template names.
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"

namespace scene {

// Makes a click of the Button on the cell's own object, when it has one, call the cell's OnClick.
// Descriptions cannot name a method to call, so the cell binds its template's button itself.
template <class Cell>
void BindCellButton(Cell& cell);

class ChatPanelBehaviour : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "ChatPanelBehaviour";
    static constexpr const char* kPhraseTemplate = "ChatPanel/ChatPanel_Phrase";
    static constexpr const char* kEmojiTemplateFolder = "ChatPanel/EmojiTemplates/";
    static constexpr const char* kPhraseContentPath = "PhraseSV/Viewport/Content";
    static constexpr const char* kEmojiContentPath = "EmojiSV/Viewport/Content";

    // The emoji table, by index: template names and chat codes. Scripts may replace either array;
    // nothing keeps their lengths equal.
    static std::vector<std::string> emojiNames;
    static std::vector<std::string> emojiTexts;

    // The phrases in list order; none until the scene or SetPhrases gives them.
    std::optional<std::vector<std::string>> phrases;
    bool createWhenStart = false;
    bool sendToServer = true;

    // The lists' content objects, found below the panel on first use and again once destroyed.
    // A missing path is a null-reference error.
    engine::Handle<engine::SceneObject> PhraseContent();
    engine::Handle<engine::SceneObject> EmojiContent();

    // Replaces the phrases; the list is not rebuilt.
    void SetPhrases(std::optional<std::vector<std::string>> newPhrases);
    void CreatePhrasesAndEmojis();
    // Each removes every cell of its list at the end of the frame and makes the new cells now, in
    // array order.
    void CreatePhrases();
    void CreateEmojis();
    // The sending hook that the cells call when clicked; it does nothing.
    void SendChatMessage(const std::optional<std::string>& chatContent);
    // The template name of the first code that the text starts with, or none. A text that does not
    // start with "/" matches nothing; no text at all is a null-reference error.
    static std::optional<std::string> GetEmojiName(const std::optional<std::string>& chatContent);

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&ChatPanelBehaviour::SetPhrases>("SetPhrases");
        d.template method<&ChatPanelBehaviour::CreatePhrasesAndEmojis>("CreatePhrasesAndEmojis");
        d.template method<&ChatPanelBehaviour::CreatePhrases>("CreatePhrases");
        d.template method<&ChatPanelBehaviour::CreateEmojis>("CreateEmojis");
        d.template method<&ChatPanelBehaviour::SendChatMessage>("SendChatMessage");
        d.template staticMethod<&ChatPanelBehaviour::GetEmojiName>("GetEmojiName");
        d.template field<&ChatPanelBehaviour::phrases>("phrases");
        d.template field<&ChatPanelBehaviour::createWhenStart>("createWhenStart");
        d.template field<&ChatPanelBehaviour::sendToServer>("sendToServer");
        d.template property<&ChatPanelBehaviour::PhraseContent>("PhraseContent");
        d.template property<&ChatPanelBehaviour::EmojiContent>("EmojiContent");
        d.template staticField<&ChatPanelBehaviour::emojiNames>("emojiNames");
        d.template staticField<&ChatPanelBehaviour::emojiTexts>("emojiTexts");
    }

  protected:
    void Start() override;

  private:
    engine::Handle<engine::SceneObject> Content(engine::Handle<engine::SceneObject>& cache, const char* path);
    // Destroys every child of the list's content object at the end of the frame.
    void RemoveCells(engine::Handle<engine::SceneObject> (ChatPanelBehaviour::*content)());
    // A new cell from the template, attached under the list's content object with its world
    // placement kept and scale one; its cell component, or a null-reference error without one.
    template <class Cell>
    engine::Handle<Cell> MakeCell(const std::string& templatePath,
                                  engine::Handle<engine::SceneObject> (ChatPanelBehaviour::*content)());

    bool created = false;
    engine::Handle<engine::SceneObject> _phraseContent;
    engine::Handle<engine::SceneObject> _emojiContent;
};

template <class Cell>
void BindCellButton(Cell& cell) {
    if (const engine::Handle<engine::Button> button = cell.template GetComponent<engine::Button>()) {
        // Through a handle: a click may come after the cell is gone.
        button->onClick().AddListener([self = engine::Handle<Cell>(&cell)] {
            if (self) self->OnClick();
        });
    }
}

}  // namespace scene
