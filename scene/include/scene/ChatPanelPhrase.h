#pragma once
// A cell of the chat panel's phrase list: shows its phrase and sends it when clicked.
#include <string>

#include "engine/Behaviour.h"
#include "engine/ui/Text.h"
#include "scene/ChatPanelBehaviour.h"

namespace scene {

class ChatPanelPhrase : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "ChatPanelPhrase";

    // Set by the panel that builds the cell.
    engine::Handle<ChatPanelBehaviour> chatPanel;

    const std::string& Phrase() const { return _phrase; }
    // Keeps the text and shows it on TextComponent (a null-reference error without one).
    void SetPhrase(std::string value);
    // The first text element of the cell's object and its descendants, inactive ones included.
    engine::Handle<engine::Text> TextComponent() const;
    // The cell's click handler: sends the phrase through the panel (a null-reference error while
    // no panel is set).
    void OnClick();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&ChatPanelPhrase::chatPanel>("chatPanel");
    }

  protected:
    void Awake() override;

  private:
    std::string _phrase;
};

}  // namespace scene
