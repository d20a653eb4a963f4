#pragma once
// One reset of the scene layer for tests: the scene components' class-wide state, then the
// layers below.
#include <memory>

#include "engine/Time.h"

namespace scene {

// Puts both shaker classes back to their starting values, then runs Kaltrin::ResetForTests() and
// returns the engine's fresh virtual clock.
std::shared_ptr<engine::VirtualClock> ResetForTests();

}  // namespace scene
