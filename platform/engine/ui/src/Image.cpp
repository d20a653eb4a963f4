/*
 * A changed sprite requests a mesh rebuild, and native sizing goes through SetSize, doing nothing
 * while no sprite is assigned.
 */
#include "engine/ui/Image.h"

namespace engine {

void Image::SetSprite(const Handle<Sprite>& sprite) {
    if (sprite == m_Sprite) return;
    m_Sprite = sprite;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    const Sprite* sprite = m_Sprite.Get();
    if (!sprite) return;
    SetSize({static_cast<float>(sprite->width()), static_cast<float>(sprite->height())});
}

}  // namespace engine
