#pragma once
// The hall's controller between a running game and the hall (kick-out, relogin, disconnect
// and hint dialogs). The session keeps the one on the script activity object; the hall's
// behaviour behind it lives in the hot-update layer, so the compiled side holds no state.
#include <engine/Behaviour.h>

namespace Kaltrin {

class GameController : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.GameController";

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
    }
};

}  // namespace Kaltrin
