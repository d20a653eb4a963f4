#pragma once
#include <lua.hpp>

namespace script::detail {

// Installs the layer's own members in a new state: the global IsNull, the class-table factory
// and the path helpers.
void InstallBase(lua_State* L);
// Pushes the table of factories and shared metamethods.
void PushBaseFactory(lua_State* L);
// Pushes the function that completes a class's metatables (the factories' `complete`).
void PushCompleteClass(lua_State* L);

}  // namespace script::detail
