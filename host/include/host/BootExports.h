#pragma once
// The boot road's classes for scripts: the host classes that the entry script and the session
// reach (hub, hall facade, paths, session, script owner and behaviour, log helpers, settings,
// game controller). Registered at the program's order, after the engine's lists.
#include <vector>

#include "script/Registration.h"

namespace Kaltrin {

inline constexpr int kProgramExportOrder = 3;
inline constexpr const char* kBootExportListName = "BootExportList";

std::vector<script::RegisterFn> BootExportList();
// Adds the list, and the engine UI's list it builds on, to the binding layer's lists (idempotent).
void AddBootExportList();

}  // namespace Kaltrin
