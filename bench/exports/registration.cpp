// Creating the script state with every registration list (the engine's, then the program's)
// against creating a state and registering by hand as many plain C functions, into as many
// tables, as the registrations leave in the state; interleaved in one benchmark.
#include <benchmark/benchmark.h>

#include <engine/Engine.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../support/Baseline.h"
#include "../support/Interleave.h"
#include "exports/ScriptExportList.h"
#include "script/State.h"

namespace {

struct Census {
    int functions = 0;
    int tables = 0;
};

// The C functions and tables reachable from the registry, each counted once.
void Walk(lua_State* L, int idx, std::set<const void*>& seen, Census& c, int depth) {
    if (depth > 16 || !seen.insert(lua_topointer(L, idx)).second) return;
    ++c.tables;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        const int top = lua_gettop(L);
        if (lua_iscfunction(L, top)) {
            if (seen.insert(lua_topointer(L, top)).second) ++c.functions;
        } else if (lua_istable(L, top)) {
            Walk(L, top, seen, c, depth + 1);
        }
        if (lua_getmetatable(L, top)) {
            if (lua_istable(L, -1)) Walk(L, lua_gettop(L), seen, c, depth + 1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

Census Count(lua_State* L) {
    std::set<const void*> seen;
    Census c;
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    Walk(L, lua_gettop(L), seen, c, 0);
    lua_pop(L, 1);
    return c;
}

int Nothing(lua_State*) {
    return 0;
}

void BM_CreateState(benchmark::State& state) {
    engine::ResetForTests();
    exports::ScriptExportList::Add();
    Census registered, plain;
    {
        script::State s;
        s.Initialize();
        registered = Count(s.Raw());
    }
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        plain = Count(L);
        lua_close(L);
    }
    // What the registrations added beyond the standard libraries.
    const int functions = registered.functions - plain.functions;
    const int tables = std::max(1, registered.tables - plain.tables);
    std::vector<std::string> names;
    for (int i = 0; i < std::max(functions, tables); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        names.emplace_back(name);
    }

    auto measured = [] {
        script::State s;
        s.Initialize();
        benchmark::DoNotOptimize(s.Raw());
    };
    auto baseline = [&] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        // Every table, each with its share of the functions.
        int made = 0;
        for (int t = 0; t < tables; ++t) {
            const int here = functions / tables + (t < functions % tables ? 1 : 0);
            lua_createtable(L, 0, here);
            for (int k = 0; k < here; ++k, ++made) {
                lua_pushcfunction(L, &Nothing);
                lua_setfield(L, -2, names[static_cast<std::size_t>(made)].c_str());
            }
            lua_setfield(L, LUA_REGISTRYINDEX, names[static_cast<std::size_t>(t)].c_str());
        }
        benchmark::DoNotOptimize(L);
        lua_close(L);
    };
    benchsupport::Interleave(state, 4, measured, baseline);
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "as many C functions registered by hand into as many tables", 1.5);
    state.counters["functions"] = functions;
    state.counters["tables"] = tables;
}

BENCHMARK(BM_CreateState)->Name("CreateState/all_lists")->Iterations(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
