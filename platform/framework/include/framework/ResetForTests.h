#pragma once
// One reset of the framework layer for tests: the framework's process state, then the engine's.
#include <memory>

#include "engine/Time.h"

namespace framework {

// Closes the settings store and clears the program settings, the folders, the dispatcher switch
// and the log threshold, then runs engine::ResetForTests() and returns its fresh virtual clock.
std::shared_ptr<engine::VirtualClock> ResetForTests();

}  // namespace framework
