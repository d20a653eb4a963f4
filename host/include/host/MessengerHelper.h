#pragma once
// The keeper of the event hub's scene object "Kaltrin.MessengerHelper": kept across scene
// changes, it cleans the hub whenever it is disabled (its destruction at quit included).
#include "engine/Behaviour.h"

namespace Kaltrin {

class MessengerHelper : public engine::Behaviour {
  public:
    static constexpr const char* kObjectName = "Kaltrin.MessengerHelper";

    // Creates the keeper object; called once when the hub's state comes into being.
    static void EnsureKeeper();
    // Destroys the keeper object, if any, and forgets it (tests).
    static void ForgetKeeper();
    static engine::Handle<MessengerHelper> Keeper();

  protected:
    void Awake() override;
    void OnDisable() override;
    void OnApplicationQuit() override;
};

}  // namespace Kaltrin
