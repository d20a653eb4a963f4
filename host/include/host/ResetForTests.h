#pragma once
// One reset of the host layer for tests: the host's process state, then the layers below.
#include <memory>

#include "engine/Time.h"

namespace Kaltrin {

// Disposes the script state and forgets its loader, forgets the session, the bundle loader, the
// timer service, the event hub and the hall facade's callbacks, then runs
// framework::ResetForTests() and returns the engine's fresh virtual clock.
std::shared_ptr<engine::VirtualClock> ResetForTests();

}  // namespace Kaltrin
