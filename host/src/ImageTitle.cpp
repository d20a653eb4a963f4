#include "host/ImageTitle.h"

#include "common/Errors.h"

namespace Kaltrin {

void ImageTitle::SetMap() {
    SpriteMap map;
    // The length is read afresh each step, as the list is walked by index.
    for (std::size_t i = 0; i < Images.size(); ++i) {
        if (const engine::Handle<engine::Sprite>& sprite = Images[i]) map[sprite->GetName()] = sprite;
    }
    mMap = std::move(map);
}

const ImageTitle::SpriteMap& ImageTitle::Map() {
    if (!mMap) SetMap();
    return *mMap;
}

engine::Handle<engine::Sprite> ImageTitle::Get(const std::optional<std::string>& Char) {
    const SpriteMap& map = Map();
    if (!Char) throw common::ArgumentNullException("Value cannot be null. (Parameter 'key')");
    const auto it = map.find(*Char);
    return it == map.end() ? engine::Handle<engine::Sprite>() : it->second;
}

}  // namespace Kaltrin
