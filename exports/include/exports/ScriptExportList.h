#pragma once
// The program's registration list: every class that the game scripts reach, in a fixed order,
// registered after the engine's lists.
#include <vector>

#include "script/Registration.h"

namespace exports {

class ScriptExportList {
  public:
    static constexpr const char* kName = "ScriptExportList";
    static constexpr int kOrder = 3;

    // A new array on every call.
    static std::vector<script::RegisterFn> GetExportList();
    // Adds the list to the binding layer's lists (a second call replaces it with itself).
    static void Add();
};

}  // namespace exports
