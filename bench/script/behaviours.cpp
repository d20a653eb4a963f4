// One frame of script behaviours with "Update" switched on, against native code that calls the
// same functions, in alternating rounds (support/Interleave.h). Each behaviour's table has an
// "Update" of its own, as in a game, so both baselines reach N different functions on N tables:
//   - the floor: bare protected calls of those functions, kept in the registry (no look-up);
//   - the peer: what hand-written native code does for each table to call its "Update" if it is a
//     function: push the table and the name, a raw look-up, a protected call.
// The frame also dispatches through the engine and the behaviour, guards the call against the
// script destroying its caller, and follows __index tables. The "ratio" counters are the frame's
// time over the baseline's.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Engine.h"
#include "host/Lua.h"
#include "host/LuaBehaviour.h"
#include "script/Bind.h"
#include "script/Registration.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

std::vector<script::RegisterFn> OwnerClasses() {
    return {&script::Register<Kaltrin::Lua>, &script::Register<Kaltrin::LuaBehaviour>};
}

constexpr const char* kTable = "return { Update = function() ticks = ticks + 1 end }";

class World {
  public:
    explicit World(int behaviours) {
        clock_ = engine::ResetForTests();
        Kaltrin::Lua::DestoryInstance();
        script::AddRegistrationList("bench.behaviour", 3, &OwnerClasses);
        Kaltrin::Lua* lua = Kaltrin::Lua::Inst();
        lua->state().DoString("ticks = 0");
        L_ = lua->state().Raw();
        for (int i = 0; i < behaviours; ++i) {
            auto b = engine::SceneObject::Create("b")->AddComponent<Kaltrin::LuaBehaviour>();
            script::Table table(lua->state().DoString(kTable));
            b->setBehaviour(table);
            b->usingUpdate = true;
            // The baselines' references: this table's own function, and the table, kept in the
            // registry as a native holder keeps them.
            table.Push(L_);
            lua_getfield(L_, -1, "Update");
            fns_.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
            tables_.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
        }
        engine::StepFrame(*clock_, 0.0);  // everything started
        lua_pushliteral(L_, "Update");
        name_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~World() {
        engine::ResetForTests();
        Kaltrin::Lua::DestoryInstance();
        script::RemoveRegistrationList("bench.behaviour");
    }

    void Frame() { engine::StepFrame(*clock_, 0.02); }
    void BareCalls() {
        for (int fn : fns_) {
            lua_rawgeti(L_, LUA_REGISTRYINDEX, fn);
            if (lua_pcall(L_, 0, 0, 0) != 0) lua_pop(L_, 1);
        }
    }
    void LookUpAndCall() {
        for (int table : tables_) {
            const int top = lua_gettop(L_);
            lua_rawgeti(L_, LUA_REGISTRYINDEX, table);
            lua_rawgeti(L_, LUA_REGISTRYINDEX, name_);
            lua_rawget(L_, -2);
            if (lua_type(L_, -1) == LUA_TFUNCTION) lua_pcall(L_, 0, 0, 0);
            lua_settop(L_, top);
        }
    }

  private:
    std::shared_ptr<engine::VirtualClock> clock_;
    lua_State* L_ = nullptr;
    std::vector<int> fns_, tables_;
    int name_ = LUA_NOREF;
};

void BM_BehaviourUpdateFrame(benchmark::State& st) {
    benchsupport::DescribeBaseline(st, benchsupport::BaselineKind::Floor,
                                   "bare protected calls of the N tables' own Update functions", 1.5);
    World w(static_cast<int>(st.range(0)));
    benchsupport::Interleave(
        st, 10, [&] { w.Frame(); }, [&] { w.BareCalls(); });
    st.SetItemsProcessed(st.iterations() * 10 * st.range(0));
}

void BM_BehaviourUpdateFrameVsLookUp(benchmark::State& st) {
    benchsupport::DescribeBaseline(st, benchsupport::BaselineKind::Peer,
                                   "a hand-written raw look-up of Update in each table and a protected call");
    World w(static_cast<int>(st.range(0)));
    benchsupport::Interleave(
        st, 10, [&] { w.Frame(); }, [&] { w.LookUpAndCall(); });
    st.SetItemsProcessed(st.iterations() * 10 * st.range(0));
}

BENCHMARK(BM_BehaviourUpdateFrame)->ArgName("behaviours")->Arg(100)->Arg(1000);
BENCHMARK(BM_BehaviourUpdateFrameVsLookUp)->ArgName("behaviours")->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
