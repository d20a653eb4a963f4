#pragma once
// The script surface of the engine's render and UI classes, a registration list of its own so
// that the binding layer needs nothing of the UI library.
#include <vector>

#include "script/Registration.h"

namespace script {

// The list's callbacks, bases first (their engine bases are in the engine's list).
std::vector<RegisterFn> EngineUIExportList();

// Adds the list as "EngineUIExportList", run after the engine's list (kEngineUIOrder).
void AddEngineUIExportList();

}  // namespace script
