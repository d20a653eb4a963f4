#pragma once
// Sprite lookup by name: a list of sprites set on the scene and a name-to-sprite map built from
// it at first use. The map is kept; whoever changes the list afterwards calls SetMap.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Assets.h"
#include "engine/Behaviour.h"
#include "script/Convert.h"
#include "script/Engine.h"

namespace Kaltrin {

class ImageTitle : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "HallCore.ImageTitle";
    // Sprite name (ordinal, case-sensitive) to sprite.
    using SpriteMap = std::unordered_map<std::string, engine::Handle<engine::Sprite>>;

    // The sprites to look up; entries may be null or destroyed.
    std::vector<engine::Handle<engine::Sprite>> Images;

    // The sprite of that name, or null. An absent name is an argument error, as a dictionary
    // lookup of a null key is.
    engine::Handle<engine::Sprite> Get(const std::optional<std::string>& Char);
    // Builds the map again from Images; of several sprites of one name the last one wins, null
    // and destroyed entries are skipped.
    void SetMap();
    // Built first when there is none yet.
    const SpriteMap& Map();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&ImageTitle::Get>("Get");
        d.template method<&ImageTitle::SetMap>("SetMap");
        d.template field<&ImageTitle::Images>("Images");
        d.template property<&ImageTitle::Map>("Map");
    }

  private:
    std::optional<SpriteMap> mMap;
};

}  // namespace Kaltrin

// In scripts the map is a table of sprite names to sprites.
template <>
struct script::Convert<Kaltrin::ImageTitle::SpriteMap> {
    static void Push(lua_State* L, const Kaltrin::ImageTitle::SpriteMap& map) {
        lua_createtable(L, 0, static_cast<int>(map.size()));
        for (const auto& [name, sprite] : map) {
            lua_pushlstring(L, name.data(), name.size());
            Convert<engine::Handle<engine::Sprite>>::Push(L, sprite);
            lua_rawset(L, -3);
        }
    }
};
