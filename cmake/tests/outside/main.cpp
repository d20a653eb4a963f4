// Uses three layers through the installed package: the formatter, the export list and a script
// state that reaches a class on it.
#include <exports/ScriptExportList.h>
#include <script/State.h>
#include <lua.hpp>

#include <iostream>

#include "common/Format.h"

int main() {
    exports::ScriptExportList::Add();
    script::State state;
    state.Initialize();
    state.DoString("found = Kaltrin ~= nil and Kaltrin.LuaDebug ~= nil", "=outside");
    lua_State* L = state.Raw();
    lua_getglobal(L, "found");
    const bool found = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    std::cout << common::Format("hall_core {0}: Kaltrin.LuaDebug {1}", HALL_CORE_VERSION,
                                found ? "reached" : "missing")
              << "\n";
    return found ? 0 : 1;
}
