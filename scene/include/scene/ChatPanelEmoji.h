#pragma once
// A cell of the chat panel's emoji list: animates its sprite frames at `speed` frames per second of
// the time since start (so every cell shares one phase) and sends its chat code when clicked.
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Behaviour.h"
#include "engine/ui/Image.h"
#include "scene/ChatPanelBehaviour.h"

namespace scene {

class ChatPanelEmoji : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "ChatPanelEmoji";

    std::string emojiText;
    std::vector<engine::Handle<engine::Sprite>> sprites;
    float speed = 0;
    // Set by the panel that builds the cell.
    engine::Handle<ChatPanelBehaviour> chatPanel;

    // Shows the frame of the present time when it differs from the one shown last. Without
    // sprites, or at a negative (or not-a-number) speed, the cell keeps the sprite it has.
    void RefreshEmojiSprite();
    // The cell's click handler: sends the chat code while the panel is set and alive.
    void OnClick();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&ChatPanelEmoji::emojiText>("emojiText");
        d.template field<&ChatPanelEmoji::sprites>("sprites");
        d.template field<&ChatPanelEmoji::speed>("speed");
        d.template field<&ChatPanelEmoji::chatPanel>("chatPanel");
    }

  protected:
    void Awake() override;
    void Start() override { image = GetComponent<engine::Image>(); }
    void Update() override { RefreshEmojiSprite(); }

  private:
    engine::Handle<engine::Image> image;
    int currentIndex = 0;
};

}  // namespace scene
