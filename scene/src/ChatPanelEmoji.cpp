#include "scene/ChatPanelEmoji.h"

#include <cmath>

#include "engine/Time.h"

namespace scene {

void ChatPanelEmoji::Awake() {
    BindCellButton(*this);
}

void ChatPanelEmoji::RefreshEmojiSprite() {
    const auto count = static_cast<int>(sprites.size());
    const float frames = engine::Time::time() * speed;
    // No frames to show, or a speed that runs no animation: keep the sprite shown.
    if (count == 0 || !(frames >= 0)) return;
    // Truncated toward zero to a 32-bit frame count; past that range the count goes on in
    // floating point, so the animation keeps running instead of overflowing.
    constexpr float kIntRange = 2147483648.0f;
    const int i = frames < kIntRange
                      ? static_cast<int>(frames) % count
                      : static_cast<int>(std::fmod(std::trunc(frames), static_cast<float>(count)));
    if (i == currentIndex) return;
    image->SetSprite(sprites[static_cast<std::size_t>(i)]);
    currentIndex = i;
}

void ChatPanelEmoji::OnClick() {
    if (chatPanel) chatPanel->SendChatMessage(emojiText);
}

}  // namespace scene
