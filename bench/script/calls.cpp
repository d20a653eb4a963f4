// Calls from scripts into registered members against hand-written C functions doing the same work
// through the plain C API. Each case's "ratio" counters are the registered call's time over the
// hand-written one's, measured in alternating rounds (support/Interleave.h); ".../jit:0" runs with
// the compiler switched off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "script/Bind.h"
#include "script/Registration.h"
#include "script/State.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

// Liveness as the engine keeps it: a cell shared with every handle, cleared when the object dies.
struct Cell {
    bool alive = true;
};

// Both sides of each comparison end in these same members, so a timing difference comes from how
// the call gets there.
class Counter {
  public:
    static constexpr const char* kScriptName = "Bench.Counter";
    // Shared by the registered and the raw Add. The sum runs on in a long across loops, and only
    // the returned value is narrowed to int.
    static inline long total = 0;
    static inline Counter* instance = nullptr;

    // Made with the object and copied into the handles. Nothing here clears the flag, so the
    // liveness test is paid for on each raw access but passes.
    std::shared_ptr<Cell> cell = std::make_shared<Cell>();
    int value = 0;

    static int Add(int v) { return static_cast<int>(total += v); }
    int Step(int v) { return value += v; }
    int GetValue() const { return value; }
    void SetValue(int v) { value = v; }
    // Null until the first Fixture sets instance, so a script may call this only after that.
    static Counter* Get() { return instance; }

    // The names given here are the ones the loop texts use. D is a template parameter, hence the
    // "template" keyword before each dependent member call.
    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Counter::Add>("Add");
        d.template method<&Counter::Step>("Step");
        d.template property<&Counter::GetValue, &Counter::SetValue>("value");
        d.template staticMethod<&Counter::Get>("Get");
    }
};

}  // namespace

// This must stand before Register<Counter> is instantiated in List, or the primary template would
// be picked instead.
template <>
struct script::Holding<Counter> {
    using Held = std::shared_ptr<Cell>;
    // Copying the shared_ptr keeps the cell readable after the Counter itself is gone.
    static Held Hold(Counter* p) { return p->cell; }
    static bool Alive(const Held& c) { return c->alive; }
    static constexpr bool kTracked = true;
};

namespace {

// ---- the hand-written baseline ----

struct RawCounter {
    // Not owned: p may be used only after cell->alive has been tested, as CheckRaw does.
    Counter* p;
    std::shared_ptr<Cell> cell;
};
// Two hand-written classes: methods straight from an __index table, and properties through C
// __index and __newindex functions.
constexpr const char* kRawMeta = "RawCounter";
// luaL_checkudata compares metatables by name, so an object made under one name is refused by
// functions that check for the other.
constexpr const char* kRawPropMeta = "RawCounterProp";

// Returns only for a live object of the given class. Otherwise the Lua error leaves the calling C
// function at once, so callers need no null test.
Counter* CheckRaw(lua_State* L, const char* meta) {
    auto* u = static_cast<RawCounter*>(luaL_checkudata(L, 1, meta));
    if (!u->cell->alive) luaL_error(L, "object is destroyed");
    return u->p;
}

int RawAdd(lua_State* L) {
    const int v = static_cast<int>(luaL_checkinteger(L, 1));
    lua_pushinteger(L, Counter::Add(v));
    return 1;
}

// The colon call o:Step(1) passes the object as argument 1, which moves the number to 2.
int RawStep(lua_State* L) {
    Counter* c = CheckRaw(L, kRawMeta);
    const int v = static_cast<int>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, c->Step(v));
    return 1;
}

int RawIndex(lua_State* L) {
    Counter* c = CheckRaw(L, kRawPropMeta);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") == 0) {
        lua_pushinteger(L, c->GetValue());
        return 1;
    }
    // No results reach the script as nil, so reading an unknown name is quiet, while RawNewIndex
    // raises an error for one.
    return 0;
}

int RawNewIndex(lua_State* L) {
    Counter* c = CheckRaw(L, kRawPropMeta);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") != 0) return luaL_error(L, "no member %s", k);
    // Lua calls __newindex with object, key and value, so the new value is argument 3.
    c->SetValue(static_cast<int>(luaL_checkinteger(L, 3)));
    return 0;
}

int PushRaw(lua_State* L, const char* meta) {
    auto* u = static_cast<RawCounter*>(lua_newuserdata(L, sizeof(RawCounter)));
    // lua_newuserdata gives raw memory, so the object is constructed in place. The metatable
    // follows after that, so __gc can't run on an unconstructed cell.
    new (u) RawCounter{Counter::instance, Counter::instance->cell};
    luaL_getmetatable(L, meta);
    lua_setmetatable(L, -2);
    return 1;
}
int RawGet(lua_State* L) {
    return PushRaw(L, kRawMeta);
}
int RawGetProp(lua_State* L) {
    return PushRaw(L, kRawPropMeta);
}

int RawGc(lua_State* L) {
    // Lua frees the block itself. Only the destructor is run here, to give back the reference to
    // the cell.
    static_cast<RawCounter*>(lua_touserdata(L, 1))->~RawCounter();
    return 0;
}

void InstallRaw(lua_State* L) {
    luaL_newmetatable(L, kRawMeta);
    lua_pushcfunction(L, &RawGc);
    lua_setfield(L, -2, "__gc");
    // This inner table becomes __index: Step is stored in it first, then the second setfield pops
    // it into the metatable. Lua then finds Step by a table lookup, with no C call.
    lua_newtable(L);
    lua_pushcfunction(L, &RawStep);
    lua_setfield(L, -2, "Step");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    luaL_newmetatable(L, kRawPropMeta);
    lua_pushcfunction(L, &RawGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &RawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &RawAdd);
    lua_setfield(L, -2, "Add");
    lua_pushcfunction(L, &RawGet);
    lua_setfield(L, -2, "Get");
    lua_pushcfunction(L, &RawGetProp);
    lua_setfield(L, -2, "GetProp");
    lua_setglobal(L, "Raw");
}

// ---- the loops ----

constexpr int kCalls = 1000;

// Two bodies for Fixture::Loop, which supplies n. Both must do the same work, or the ratio
// compares different things.
struct Loops {
    const char* measured;
    const char* baseline;
};

// C is looked up once, before the loop, so that cost is spread over n calls. With n = 1000, one
// run adds 500500 to total.
constexpr Loops kStatic{"local C = Bench.Counter for i = 1, n do C.Add(i) end",
                        "local C = Raw for i = 1, n do C.Add(i) end"};
constexpr Loops kInstance{"local o = Bench.Counter.Get() for i = 1, n do o:Step(1) end",
                          "local o = Raw.Get() for i = 1, n do o:Step(1) end"};
// Get or GetProp runs once per loop call, so nearly all the time goes to the 1000 reads.
constexpr Loops kGet{"local o = Bench.Counter.Get() local s = 0 for i = 1, n do s = s + o.value end",
                     "local o = Raw.GetProp() local s = 0 for i = 1, n do s = s + o.value end"};
constexpr Loops kSet{"local o = Bench.Counter.Get() for i = 1, n do o.value = i end",
                     "local o = Raw.GetProp() for i = 1, n do o.value = i end"};

std::vector<script::RegisterFn> List() {
    return {&script::Register<Counter>};
}

class Fixture {
  public:
    explicit Fixture(bool jit) {
        // Static, so the counter outlives each state whose userdata point at it, and its totals
        // carry over between benchmarks.
        static Counter counter;
        Counter::instance = &counter;
        script::AddRegistrationList("bench.script", 3, &List);
        state_.Initialize();
        // Needs the lua_State that Initialize has set up.
        InstallRaw(state_.Raw());
        // Set before Loop loads any code, so both sides run under the same compiler setting.
        state_.DoString(jit ? "jit.on()" : "jit.off()");
    }
    script::Function Loop(const char* body) {
        // The chunk returns a function instead of running the body, so loading and parsing stay
        // outside the timed calls.
        return script::Function(state_.DoString(std::string("return function(n) ") + body + " end"));
    }

  private:
    script::State state_;
};

void Run(benchmark::State& st, const Loops& loops) {
    // Declared before the two functions, so it is destroyed after them and they never outlive
    // their state.
    Fixture fx(st.range(0) != 0);
    script::Function measured = fx.Loop(loops.measured);
    script::Function baseline = fx.Loop(loops.baseline);
    // One call of each loop per batch step: kCalls member calls.
    benchsupport::Interleave(
        st, 20, [&] { measured.Call(kCalls); }, [&] { baseline.Call(kCalls); });
    // The 20 must match the batch given to Interleave. One iteration counts 20 * 1000 = 20000
    // member calls, those of the measured side.
    st.SetItemsProcessed(st.iterations() * 20 * kCalls);
    benchsupport::DescribeBaseline(
        st, benchsupport::BaselineKind::Peer,
        "a hand-written lua_CFunction doing the same work through the C API (no binding library)");
}

void BM_StaticCall(benchmark::State& st) {
    Run(st, kStatic);
}
void BM_InstanceCall(benchmark::State& st) {
    Run(st, kInstance);
}
void BM_PropertyGet(benchmark::State& st) {
    Run(st, kGet);
}
void BM_PropertySet(benchmark::State& st) {
    Run(st, kSet);
}

// The argument reaches Run as range(0): 1 switches the compiler on, 0 off.
BENCHMARK(BM_StaticCall)->ArgName("jit")->Arg(1)->Arg(0);
BENCHMARK(BM_InstanceCall)->ArgName("jit")->Arg(1)->Arg(0);
BENCHMARK(BM_PropertyGet)->ArgName("jit")->Arg(1)->Arg(0);
BENCHMARK(BM_PropertySet)->ArgName("jit")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
