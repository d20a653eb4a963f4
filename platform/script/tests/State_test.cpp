// The script state: loading, paths, references, disposal, callback bridges and the main-thread rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include <gtest/gtest-spi.h>

#include "StackGuard.h"
#include "Zoo.h"
#include "script/Bridge.h"
#include "script/Registration.h"
#include "script/State.h"
#include "script/Value.h"

namespace {

using script::Function;
using script::Ref;
using script::ScriptError;

// Holds the state's callbacks, as a native listener list would.
struct Relay {
    static constexpr const char* kScriptName = "Zoo.Relay";
    // Static, so the list outlives each test and each state; TearDown empties it so that no bridge
    // of one test is fired by the next.
    static inline std::vector<std::function<void(int)>> listeners;
    static inline std::function<void(float)> progress;
    static void Add(std::function<void(int)> f) { listeners.push_back(std::move(f)); }
    // Takes out at most one listener, searching from the back, so of several equal ones the last
    // added goes first. A std::function has no comparison of its own with another, so SameBridge
    // decides.
    static bool Remove(std::function<void(int)> f) {
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            if (script::SameBridge(*it, f)) {
                // erase needs a forward iterator, and base() of a reverse iterator points one past
                // its element. With three listeners and a match on the last, it.base() is end(),
                // while std::next(it).base() is the third element.
                listeners.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    static void Fire(int v) {
        for (auto& l : listeners) l(v);
    }
    static void SetProgress(std::function<void(float)> f) { progress = std::move(f); }
    static std::function<void(float)> GetProgress() { return progress; }
    static void Dispose();
    // Not owned. SetUp points it at the fixture's state; a test that replaces the state must set
    // it again before a script calls Zoo.Relay.Dispose.
    static inline script::State* state = nullptr;
    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Relay::Add>("Add");
        d.template staticMethod<&Relay::Remove>("Remove");
        d.template staticMethod<&Relay::Fire>("Fire");
        d.template staticProperty<&Relay::GetProgress, &Relay::SetProgress>("progress");
        d.template staticMethod<&Relay::Dispose>("Dispose");
    }
};
void Relay::Dispose() {
    state->Dispose();
}

// Collects what bridged callbacks report while it lives.
class Reports {
  public:
    // SetErrorReporter hands back the reporter it replaces, which is kept for the destructor. The
    // new one captures this, so the object must stay where it was built. Each text is copied, as
    // the exception does not outlive the report.
    Reports()
        : previous_(
              script::SetErrorReporter([this](const std::exception& e) { texts_.push_back(e.what()); })) {}
    // The body runs before the members are destroyed, so the reporter that writes to texts_ is
    // replaced while texts_ still exists.
    ~Reports() { script::SetErrorReporter(std::move(previous_)); }
    bool Contains(std::string_view part) const {
        return std::any_of(texts_.begin(), texts_.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    std::size_t size() const { return texts_.size(); }

  private:
    // Declared before previous_, whose initializer installs the reporter: members are built in
    // declaration order, so the vector is ready for the first report.
    std::vector<std::string> texts_;
    script::ErrorReporter previous_;
};

std::vector<script::RegisterFn> List() {
    return {&script::Register<script::testing::Lamp>, &script::Register<Relay>};
}

class StateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before Initialize, which runs the registration lists; a list added later would
        // leave Zoo.Lamp and Zoo.Relay unknown to this state.
        script::AddRegistrationList("test.state", 3, &List);
        state = std::make_unique<script::State>();
        state->Initialize();
        Relay::state = state.get();
        // Counts every request, also those for names it does not have. An empty result is what
        // DoFile turns into its "cannot find script" error.
        state->SetLoader([this](const std::string& name) -> std::optional<script::Chunk> {
            ++loads[name];
            auto it = scripts.find(name);
            if (it == scripts.end()) return std::nullopt;
            // The script's name doubles as the chunk name, which is why error positions read
            // "bad:2:".
            return script::Chunk{it->second, name};
        });
    }
    // The stack is checked first, while the test's state is still there; the check passes over a
    // state the test has disposed. The callbacks are dropped next, before the fixture destroys the
    // state.
    void TearDown() override {
        script::testing::ExpectBalancedStack(*state);
        Relay::listeners.clear();
        Relay::progress = nullptr;
        script::RemoveRegistrationList("test.state");
    }

    // The loader reads scripts and loads through this. Members are destroyed in reverse order, so
    // the state, declared last, goes before the maps its loader uses.
    std::map<std::string, std::string> scripts;
    std::map<std::string, int> loads;
    std::unique_ptr<script::State> state;
};

TEST_F(StateTest, DoFileRunsTheLoadersScriptAndRequireUsesTheSameLoader) {
    scripts["main"] = "local m = require 'mod' return m.value + 1";
    scripts["mod"] = "return { value = 41 }";
    EXPECT_EQ(state->DoFile("main").As<int>(), 42);
    EXPECT_EQ(loads["mod"], 1);
    try {
        state->DoFile("missing");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "cannot find script 'missing'");
        // No script line was running when the lookup failed, so there is no position to give.
        EXPECT_EQ(e.Source(), "");
    }
}

TEST_F(StateTest, ScriptErrorsCarryTheirPosition) {
    scripts["bad"] = "\nerror('boom')";
    try {
        state->DoFile("bad");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "bad:2: boom");
        // Source is the position prefix with its colon and space: "bad:2: " followed by "boom"
        // makes the whole text.
        EXPECT_EQ(e.Source(), "bad:2: ");
    }
    scripts["syntax"] = "return (";
    EXPECT_THROW(state->DoFile("syntax"), ScriptError);
    // The error value here is a table with no text; it must still arrive as a ScriptError.
    EXPECT_THROW(state->DoString("error({})"), ScriptError);
}

TEST_F(StateTest, ItemsByDottedPath) {
    // Neither a nor a.b exists yet: SetItem makes the tables on the way to the last name.
    state->SetItem("a.b.c", 5);
    EXPECT_EQ(state->DoString("return a.b.c").As<int>(), 5);
    EXPECT_EQ(state->GetItem("a.b.c").As<int>(), 5);
    // Reading differs from writing: a missing step in the middle of the path gives nil, not an
    // error.
    EXPECT_TRUE(state->GetItem("a.x.y").IsNil());
    EXPECT_TRUE(state->GetItem("nothing").IsNil());
    EXPECT_THROW(state->SetItem("a.b.c.d", 1), ScriptError);  // a.b.c is a number
}

TEST_F(StateTest, FunctionsAndTables) {
    state->DoString("t = { n = 2 } function twice(x) return x * 2 end");
    Function f = state->GetFunction("twice");
    ASSERT_FALSE(f.IsNil());
    EXPECT_EQ(f.Call(21).As<int>(), 42);
    // A global that is not a function gives a nil Function instead of throwing, so callers can
    // test it with IsNil.
    EXPECT_TRUE(state->GetFunction("t").IsNil());
    script::Table t(state->GetItem("t"));
    EXPECT_EQ(t.Get<int>("n"), 2);
    t.Set("name", std::string("x"));
    EXPECT_EQ(state->DoString("return t.name").As<std::string>(), "x");
    // The vector's elements become the arguments, so this is twice(4), not a call with one table.
    EXPECT_EQ(f.CallWith(std::vector<int>{4}).As<int>(), 8);
}

TEST_F(StateTest, CallIfFunctionLooksUpAsScriptsDoAndCallsOnlyFunctions) {
    script::Table t(state->DoString(R"(
        local T = setmetatable({ notAFunction = 3 }, { __index = function(_, k)
            if k == 'inherited' then return function(a, b) got = tostring(a) .. b end end
            if k == 'failing' then error('no ' .. k) end
        end })
        function T.f(a, b) got = a + b end
        function T.bad() error('bad call') end
        return T)"));
    // A class hierarchy's chain of __index tables, and a chain that loops.
    script::Table chained(state->DoString(R"(
        local Base = { deep = function(a, b) got = a * b end, value = 1 }
        return setmetatable({}, { __index = setmetatable({}, { __index = Base }) }))"));
    // The table is its own __index, so a lookup of a missing key would go round forever; the
    // runtime gives up with an error, which must reach the caller.
    script::Table looped(state->DoString("local t = {} return setmetatable(t, { __index = t })"));
    struct Case {
        const script::Table* on;
        const char* key;
        bool called;
        const char* got;    // the global `got` afterwards
        const char* error;  // the error's text, or null
    };
    // Every call passes 2 and 3: f adds them to 5, 'inherited' joins them as text to "23", and
    // deep multiplies them to 6. An empty got shows that no function body got as far as setting
    // it.
    const Case cases[] = {
        {&t, "f", true, "5", nullptr},
        {&t, "inherited", true, "23", nullptr},
        {&t, "notAFunction", false, "", nullptr},
        {&t, "missing", false, "", nullptr},
        {&t, "bad", false, "", "(string):7: bad call"},
        {&t, "failing", false, "", "(string):4: no failing"},
        {&chained, "deep", true, "6", nullptr},
        {&chained, "value", false, "", nullptr},
        {&chained, "missing", false, "", nullptr},
        {&looped, "x", false, "", "loop in gettable"},
    };
    for (const Case& c : cases) {
        state->DoString("got = ''");
        const int top = lua_gettop(state->Raw());
        try {
            EXPECT_EQ(c.on->CallIfFunction(c.key, 2, 3), c.called) << c.key;
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_EQ(c.error, nullptr) << c.key;
        } catch (const ScriptError& e) {
            ASSERT_NE(c.error, nullptr) << c.key;
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(state->DoString("return tostring(got)").As<std::string>(), c.got) << c.key;
        // Checked after a throw as well: the error path must also leave the stack at its earlier
        // height.
        EXPECT_EQ(lua_gettop(state->Raw()), top) << c.key;
    }
}

// Names of one length, more than the state keeps, each asked for twice from texts made afresh: each
// reaches its own function.
TEST_F(StateTest, CallIfFunctionTellsManyNamesApart) {
    script::Table t(state->DoString(R"(
        local t = {}
        for i = 10, 49 do t['f' .. i] = function() got = i end end
        return t)"));
    const int top = lua_gettop(state->Raw());
    // The second round asks for each name again after all 40 have been through, so a name that was
    // dropped in between has to be found anew.
    for (int round = 0; round < 2; ++round)
        for (int i = 10; i < 50; ++i) {
            const std::string name = "f" + std::to_string(i);
            EXPECT_TRUE(t.CallIfFunction(name)) << name;
            EXPECT_EQ(state->DoString("return got").As<int>(), i) << name;
        }
    // As long as the other names but with no function behind it, so it must not be taken for one
    // of them.
    EXPECT_FALSE(t.CallIfFunction("f50"));
    EXPECT_EQ(lua_gettop(state->Raw()), top);
}

TEST_F(StateTest, DestroyedObjectsTestAsNull) {
    script::testing::Lamp lamp;
    script::testing::Lamp::current = &lamp;
    state->DoString("lamp = Zoo.Lamp.Get() lamp:Switch()");
    EXPECT_TRUE(lamp.on);
    EXPECT_FALSE(state->DoString("return IsNull(lamp)").As<bool>());
    *lamp.alive = false;
    // The native object itself lives to the end of the test; clearing its alive flag is enough for
    // scripts to see it as null.
    EXPECT_TRUE(state->DoString("return IsNull(lamp)").As<bool>());
    EXPECT_TRUE(state->DoString("return IsNull(nil)").As<bool>());
    EXPECT_FALSE(state->DoString("return IsNull(5)").As<bool>());
    EXPECT_EQ(state->DoString("return tostring(lamp)").As<std::string>(), "null");
    try {
        state->DoString("lamp:Switch()", "@t");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "t:1: Object reference not set to an instance of an object.");
    }
    EXPECT_THROW(state->DoString("return lamp.on"), ScriptError);
    // The refused call did not reach the object: on is as the first Switch left it.
    EXPECT_TRUE(lamp.on);
    script::testing::Lamp::current = nullptr;
}

TEST_F(StateTest, BridgesOfOneFunctionCompareEqual) {
    state->DoString(R"(
        sum = 0
        function onValue(v) sum = sum + v end
        Zoo.Relay.Add(onValue)
        Zoo.Relay.Add(function(v) sum = sum + 100 * v end)
    )");
    // onValue adds 2 and the second function 100 * 2, giving 202.
    Relay::Fire(2);
    EXPECT_EQ(state->GetItem("sum").As<int>(), 202);
    // Passing onValue again makes another bridge of the same function, which must match the one
    // stored by Add. The next call finds none left.
    EXPECT_TRUE(state->DoString("return Zoo.Relay.Remove(onValue)").As<bool>());
    EXPECT_FALSE(state->DoString("return Zoo.Relay.Remove(onValue)").As<bool>());
    EXPECT_FALSE(state->DoString("return Zoo.Relay.Remove(function() end)").As<bool>());
    // Only the second function is still listed, so this adds 100 to 202.
    Relay::Fire(1);
    EXPECT_EQ(state->GetItem("sum").As<int>(), 302);
    // A bridged function goes back to scripts as itself.
    state->DoString("function p(x) end Zoo.Relay.progress = p");
    EXPECT_TRUE(state->DoString("return Zoo.Relay.progress == p").As<bool>());
}

TEST_F(StateTest, ErrorsOfABridgedFunctionAreReportedAndSurvived) {
    Reports reports;
    state->DoString(R"(
        calls = 0
        Zoo.Relay.Add(function(v) calls = calls + 1 error('bad value ' .. v) end)
        Zoo.Relay.Add(function(v) calls = calls + 1 end)
    )",
                    "@listeners");
    // The first listener's error goes to the reporter instead of out of Fire; otherwise the loop
    // would end there and calls would stay at 1.
    Relay::Fire(7);
    EXPECT_EQ(state->GetItem("calls").As<int>(), 2);
    EXPECT_TRUE(reports.Contains("listeners:3: bad value 7")) << reports.size();
    // Native callables pushed to scripts work too.
    int got = 0;
    Relay::progress = [&](float f) { got = static_cast<int>(f * 10); };
    state->DoString("Zoo.Relay.progress(0.5)");
    EXPECT_EQ(got, 5);
}

TEST_F(StateTest, DisposeFromInsideACallWaitsForTheCallToReturn) {
    // The statements after Dispose still run, so the state cannot close under them; it is closed
    // by the time DoFile returns.
    scripts["quit"] = "Zoo.Relay.Dispose() x = 1 return 'done'";
    Ref result = state->DoFile("quit");
    EXPECT_TRUE(state->IsDisposed());
    // The result was taken before the state closed; reading it now finds the state gone.
    EXPECT_THROW(result.As<std::string>(), common::InvalidOperationException);
    EXPECT_THROW(state->DoString("return 1"), common::InvalidOperationException);
}

TEST_F(StateTest, ReferencesOutliveTheirState) {
    state->DoString("function cb(v) end Zoo.Relay.Add(cb)");
    Function f = state->GetFunction("cb");
    state->Dispose();
    // A direct call throws to its caller, whereas the bridged listener fired below has its error
    // sent to the reporter.
    EXPECT_THROW(f.Call(1), common::InvalidOperationException);
    Reports reports;
    Relay::Fire(1);  // reported, not crashed
    EXPECT_TRUE(reports.Contains("disposed"));
}

// A script value kept natively across the state's end never reads the next state's registry.
TEST_F(StateTest, ValuesOfAnEndedStateAreRefusedByTheNextOne) {
    state->DoString("Zoo.Relay.progress = function() end t = {}");
    script::Table t(state->GetItem("t"));
    state->Dispose();
    state = std::make_unique<script::State>();
    state->Initialize();
    state->DoString("filler = {} other = function() end");
    EXPECT_THROW(state->SetItem("kept", t), common::InvalidOperationException);
    // The same reference wrapped in a common::Value takes another way into SetItem and must be
    // refused too.
    EXPECT_THROW(state->SetItem("kept", common::Value(std::make_shared<script::ScriptValue>(t))),
                 common::InvalidOperationException);
    try {
        // The getter runs inside a script call here, so the refusal comes out as a ScriptError
        // with a position, not as the exception SetItem throws.
        state->DoString("return Zoo.Relay.progress", "@test");
        ADD_FAILURE() << "the bridged function of the ended state was handed out";
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "test:1: the script state has been disposed");
    }
    // A reference into another live state is refused too.
    script::State second;
    // Both states are alive, so it is not enough to check that the reference's state still exists;
    // it must be the receiving one.
    EXPECT_THROW(second.SetItem("kept", state->GetItem("filler")), common::InvalidOperationException);
}

TEST_F(StateTest, OtherThreadsAreRefused) {
    state->DoString("function cb(v) hit = true end Zoo.Relay.Add(cb)");
    Function f = state->GetFunction("cb");
    std::string doError, callError, bridgeError;
    // Each attempt has its own try, so that one refusal does not skip the next; an exception
    // leaving the thread's function would end the program.
    std::thread t([&] {
        try {
            state->DoString("hit = true");
        } catch (const common::InvalidOperationException& e) {
            doError = e.what();
        }
        try {
            f.Call(1);
        } catch (const common::InvalidOperationException& e) {
            callError = e.what();
        }
        try {
            // Unlike an error inside the bridged function, use from the wrong thread is thrown out
            // of Fire and not merely reported.
            Relay::Fire(1);
        } catch (const common::InvalidOperationException& e) {
            bridgeError = e.what();
        }
        // Dropping a reference here is fine; its slot is freed on the main thread.
        Function copy = f;
        copy = Function();
    });
    // The strings are written by the other thread without a lock; they may be read only after the
    // join.
    t.join();
    const std::string expected = "the script state may only be used from the thread that created it";
    EXPECT_EQ(doError, expected);
    EXPECT_EQ(callError, expected);
    EXPECT_EQ(bridgeError, expected);
    // Still nil, so neither the chunk nor the callback ran before it was refused.
    EXPECT_TRUE(state->GetItem("hit").IsNil());
    EXPECT_EQ(state->DoString("return 2").As<int>(), 2);
}

}  // namespace

namespace {

TEST_F(StateTest, TheStackGuardFailsATestThatLeavesValuesBehind) {
    lua_State* L = state->Raw();
    lua_pushnil(L);
    // Catches the guard's failure and passes only if there is exactly one with this text, so the
    // test itself does not fail.
    EXPECT_NONFATAL_FAILURE(script::testing::ExpectBalancedStack(*state), "unbalanced");
    // Takes the nil off again, or the same check in TearDown would fail this test.
    lua_pop(L, 1);
}

}  // namespace
