// One frame of script behaviours with "Update" switched on against as many direct protected calls
// of a script function from native code, in alternating rounds (support/Interleave.h). The
// "ratio" counters are the frame's time over the direct calls' time.
#include <benchmark/benchmark.h>
#include <engine/Engine.h>

#include <vector>

#include "host/Lua.h"
#include "host/LuaBehaviour.h"
#include "script/Bind.h"
#include "script/Registration.h"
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
        for (int i = 0; i < behaviours; ++i) {
            auto b = engine::SceneObject::Create("b")->AddComponent<Kaltrin::LuaBehaviour>();
            b->setBehaviour(script::Table(lua->state().DoString(kTable)));
            b->usingUpdate = true;
        }
        engine::StepFrame(*clock_, 0.0);  // everything started
        // The baseline's function: the same body, kept in the registry as a native holder keeps it.
        L_ = lua->state().Raw();
        luaL_loadstring(L_, "ticks = ticks + 1");
        fn_ = luaL_ref(L_, LUA_REGISTRYINDEX);
        n_ = behaviours;
    }
    ~World() {
        engine::ResetForTests();
        Kaltrin::Lua::DestoryInstance();
        script::RemoveRegistrationList("bench.behaviour");
    }

    void Frame() { engine::StepFrame(*clock_, 0.02); }
    void DirectCalls() {
        for (int i = 0; i < n_; ++i) {
            lua_rawgeti(L_, LUA_REGISTRYINDEX, fn_);
            if (lua_pcall(L_, 0, 0, 0) != 0) lua_pop(L_, 1);
        }
    }

  private:
    std::shared_ptr<engine::VirtualClock> clock_;
    lua_State* L_ = nullptr;
    int fn_ = LUA_NOREF;
    int n_ = 0;
};

void BM_BehaviourUpdateFrame(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)));
    benchsupport::Interleave(
        st, 10, [&] { w.Frame(); }, [&] { w.DirectCalls(); });
    st.SetItemsProcessed(st.iterations() * 10 * st.range(0));
}

BENCHMARK(BM_BehaviourUpdateFrame)->ArgName("behaviours")->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
