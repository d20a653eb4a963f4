/*
 * Swaps an image's sprite, marking its vertices dirty on a real change, and sizes it to the sprite
 * if present.
 */
#include "engine/ui/Image.h"

namespace engine {

void Image::SetSprite(const Handle<Sprite>& sprite) {
    if (sprite == sprite_) return;
    sprite_ = sprite;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    const Sprite* sprite = sprite_.Get();
    if (!sprite) return;
    SetSize({static_cast<float>(sprite->width()), static_cast<float>(sprite->height())});
}

}  // namespace engine
