#pragma once
// Holds the chat buttons and the chat root of a table scene for the scripts' side; no behaviour.
#include "engine/Behaviour.h"
#include "engine/SceneObject.h"

namespace scene {

class ChatManageNJMJ : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "ChatManageNJMJ";

    engine::Handle<engine::SceneObject> _Btn_Face;
    engine::Handle<engine::SceneObject> _Btn_Msg;
    engine::Handle<engine::SceneObject> root;

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template field<&ChatManageNJMJ::_Btn_Face>("_Btn_Face");
        d.template field<&ChatManageNJMJ::_Btn_Msg>("_Btn_Msg");
        d.template field<&ChatManageNJMJ::root>("root");
    }
};

}  // namespace scene
