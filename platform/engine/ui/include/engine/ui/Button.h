#pragma once
// A button control. A tap raises onClick; tests and scripts stand in for a tap by invoking it.
#include "engine/Behaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Behaviour {
  public:
    static constexpr const char* kScriptName = "Engine.Button";

    class ButtonClickedEvent : public UIEvent<> {
      public:
        static constexpr const char* kScriptName = "Engine.Button.ButtonClickedEvent";
        template <class D>
        static void Describe(D& d) {
            UIEvent<>::Describe(d);
        }
    };

    ButtonClickedEvent& onClick() { return onClick_; }

    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template property<&Button::onClick>("onClick");
    }

  private:
    ButtonClickedEvent onClick_;
};

}  // namespace engine
