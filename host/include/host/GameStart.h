#pragma once
// The boot components: when one starts in its scene it asks the game session to load the first
// game. The twin `GameStart_Wexo` behaves the same.
#include "engine/Behaviour.h"

namespace Kaltrin {

class GameStart : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "GameStart";
    static constexpr const char* kGameName = "DevUder";
    static constexpr const char* kLuaMain = "lua_main";
    static constexpr const char* kSceneName = "Scenes/LuaGameScene";

    // What both boot components run when they start.
    static void Boot();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
    }

  protected:
    void Start() override { Boot(); }
};

class GameStart_Wexo : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "GameStart_Wexo";

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
    }

  protected:
    void Start() override { GameStart::Boot(); }
};

}  // namespace Kaltrin
