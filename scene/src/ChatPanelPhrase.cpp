/*
 * Binds the phrase cell's button on waking and keeps its own copy of the phrase, so a click passes
 * that, not the displayed text.
 */
#include "scene/ChatPanelPhrase.h"

namespace scene {

void ChatPanelPhrase::Awake() {
    BindCellButton(*this);
}

void ChatPanelPhrase::SetPhrase(std::string value) {
    _phrase = std::move(value);
    TextComponent()->SetText(_phrase);
}

engine::Handle<engine::Text> ChatPanelPhrase::TextComponent() const {
    return GetComponentInChildren<engine::Text>(true);
}

void ChatPanelPhrase::OnClick() {
    chatPanel->SendChatMessage(_phrase);
}

}  // namespace scene
