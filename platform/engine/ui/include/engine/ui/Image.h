#pragma once
// A UI image: draws its sprite over its rectangle.
#include "engine/Assets.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  public:
    static constexpr const char* kScriptName = "Engine.Image";

    Handle<Sprite> sprite() const { return sprite_; }
    void SetSprite(const Handle<Sprite>& sprite);
    // Sizes the rectangle to the sprite's pixel size; nothing without a sprite.
    void SetNativeSize();

    template <class D>
    static void Describe(D& d) {
        d.template base<Graphic>();
        d.template field<&Image::sprite_>("m_Sprite");
        d.template property<&Image::sprite, &Image::SetSprite>("sprite");
        d.template method<&Image::SetNativeSize>("SetNativeSize");
    }

  private:
    Handle<Sprite> sprite_;
};

}  // namespace engine
