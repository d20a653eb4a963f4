// Script behaviours: the entry runner, binding a table, calls into it, forwarded engine events,
// delayed calls and waits.
#include "lua_fixture.h"

#include "host/Messenger.h"

namespace Kaltrin::testing {
namespace {

using engine::LogType;

// Gives each test a "Dice" object carrying a fresh LuaBehaviour. The object's name matters: log
// entries report it as their context, and Message builds its broadcast name from it.
class BehaviourTest : public LuaFixture {
  protected:
    void SetUp() override {
        LuaFixture::SetUp();
        go = engine::SceneObject::Create("Dice");
        behaviour = go->AddComponent<LuaBehaviour>();
    }
    // Binds the table that `code` returns.
    void Bind(const std::string& code) {
        // Binding calls the table's Start at once if it has one, so whatever Start does or logs is
        // already there when this returns.
        behaviour->setBehaviour(script::Table(Lua::Inst()->state().DoString(code)));
    }

    engine::LogCapture log;
    engine::Handle<engine::SceneObject> go;
    engine::Handle<LuaBehaviour> behaviour;
};

TEST_F(BehaviourTest, EntryRunnerRunsAtTheEndOfTheFrameAndBindsTheTable) {
    scripts["lua_main"] = R"(
        local M = {}
        function M.Start() started = (started or 0) + 1 end
        return M)";
    bool completed = false;
    // DoFile only schedules the run. The script is loaded, its table bound, Start called and the
    // completion action run in the frame that follows.
    behaviour->DoFile("lua_main", [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(Lua::Current(), nullptr);  // nothing before the end of the frame
    Frame();
    EXPECT_TRUE(completed);
    EXPECT_EQ(Eval<int>("return started"), 1);
    ASSERT_TRUE(behaviour->GetChunk().IsTable());
    // Puts the bound table into a global so that script code can inspect the fields that binding
    // added to it: `this`, `sceneObject` and `transform`.
    Lua::Inst()->setItem("M", common::Value(std::make_shared<script::ScriptValue>(behaviour->GetChunk())));
    EXPECT_TRUE(Eval<bool>("return M.sceneObject.name == 'Dice' and M.transform == M.this.transform"));
    EXPECT_TRUE(Eval<bool>("return M.this.sceneObject == M.sceneObject"));
}

TEST_F(BehaviourTest, EntryRunnerErrorsAreLoggedAndCompletionStillRuns) {
    struct Case {
        const char* script;
        const char* logged;  // error text, or null when none
    };
    const Case cases[] = {
        {"\nerror('broken')", "lua_main:2: broken\nLua (at lua_main:2)"},
        {nullptr, "cannot find script 'lua_main'\nLua (at <no source>)"},
        {"return 5", nullptr},  // runs, binds nothing
    };
    for (const Case& c : cases) {
        log.Clear();
        // Removes the previous case's script, so that the null case really finds nothing.
        scripts.erase("lua_main");
        if (c.script) scripts["lua_main"] = c.script;
        int completed = 0;
        behaviour->DoFile("lua_main", [&] { ++completed; });
        Frame();
        EXPECT_EQ(completed, 1);
        // Holds for all three cases: after an error, or a result that is not a table, nothing is
        // bound, yet the completion action has run exactly once.
        EXPECT_TRUE(behaviour->GetChunk().IsNil());
        const auto errors = log.OfType(LogType::Error);
        if (c.logged) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].text, c.logged);
            EXPECT_EQ(errors[0].contextName, "Dice");
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(BehaviourTest, StartErrorsGoToTheWarningLogAndTheTableStaysBound) {
    // An error in Start is only a warning, unlike an error in the entry script itself, and it does
    // not undo the binding.
    Bind("return { Start = function() error('no start') end }");
    EXPECT_TRUE(behaviour->GetChunk().IsTable());
    const auto warnings = log.OfType(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "(string):1: no start\nLua (at (string):1)");
    EXPECT_EQ(warnings[0].contextName, "Dice");
    // No Start at all: nothing is called or logged.
    log.Clear();
    Bind("return {}");
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BehaviourTest, SetBehaviourWithParamPassesTheInfoToStart) {
    // The direct call runs Start at once, while DoFileWithParam needs a frame before the value
    // arrives. The latter also accepts a null completion action.
    behaviour->SetBehaviourWithParam(
        script::Table(Lua::Inst()->state().DoString("return { Start = function(info) got = info end }")),
        common::Value("hello"));
    EXPECT_EQ(Eval<std::string>("return got"), "hello");
    scripts["withParam"] = "return { Start = function(info) got2 = info end }";
    behaviour->DoFileWithParam("withParam", common::Value(7), nullptr);
    Frame();
    EXPECT_EQ(Eval<int>("return got2"), 7);
}

TEST_F(BehaviourTest, CallMethodWithAndWithoutArguments) {
    Bind(R"(return {
        f = function(a, b) calls = (calls or 0) + 1 return (a or 0) + (b or 0) + 1 end,
        bad = function() error('bad call') end,
        notAFunction = 3 })");
    // The function does run, as the count of 3 below shows, but its result is dropped. An empty
    // argument list is different: it returns the result, here 0 + 0 + 1.
    EXPECT_TRUE(behaviour->CallMethod("f").IsNil());  // absent arguments: no result
    EXPECT_EQ(behaviour->CallMethod("f", std::vector<common::Value>{}).As<int>(), 1);
    EXPECT_EQ(
        behaviour->CallMethod("f", std::vector<common::Value>{common::Value(2), common::Value(3)}).As<int>(),
        6);
    EXPECT_EQ(Eval<int>("return calls"), 3);
    // A missing name and a value that is not a function both give nil silently. Only a function
    // that fails while running leaves a warning.
    EXPECT_TRUE(behaviour->CallMethod("missing").IsNil());
    EXPECT_TRUE(behaviour->CallMethod("notAFunction").IsNil());
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(behaviour->CallMethod("bad", std::vector<common::Value>{}).IsNil());
    EXPECT_TRUE(log.Contains(LogType::Warning, "bad call\nLua (at "));
    // The same from scripts: a nil array is an absent one.
    Lua::Inst()->state().SetItem("b", behaviour);
    EXPECT_TRUE(Eval<bool>("return b:CallMethod('f') == nil and b:CallMethod('f', nil) == nil"));
    // The script array becomes the argument list, so a is 4 and b is absent: 4 + 0 + 1 = 5.
    EXPECT_EQ(Eval<int>("return b:CallMethod('f', {4})"), 5);
}

TEST_F(BehaviourTest, EngineEventsAreForwardedWhileSwitchedOn) {
    Bind(R"(return {
        Update = function() updates = (updates or 0) + 1 end,
        FixedUpdate = function() fixed = (fixed or 0) + 1 end,
        OnApplicationFocus = function(...) focusArgs = select('#', ...) end,
        OnApplicationPause = function(p) paused = p end,
        OnDestroy = function() destroyed = true end })");
    Frame();
    // Update and FixedUpdate are off by default and need their switches. Focus, pause and destroy
    // below are forwarded without one.
    EXPECT_TRUE(Eval<bool>("return updates == nil and fixed == nil"));
    behaviour->usingUpdate = true;
    Run("local b = Kaltrin.LuaBehaviour b = nil");
    Lua::Inst()->state().SetItem("b", behaviour);
    Run("b.usingFixedUpdate = true");
    EXPECT_TRUE(behaviour->usingFixedUpdate);
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ(Eval<int>("return updates"), 2);
    // Only a lower bound, since the number of fixed steps in a frame depends on accumulated time
    // rather than on the frame count.
    EXPECT_GE(Eval<int>("return fixed"), 1);
    engine::FrameLoop::Focus(false);
    // Focus reaches the script without its flag, so the handler sees zero arguments, whereas pause
    // passes its flag on.
    EXPECT_EQ(Eval<int>("return focusArgs"), 0);
    engine::FrameLoop::Pause(true);
    EXPECT_TRUE(Eval<bool>("return paused"));
    engine::FrameLoop::Pause(false);
    EXPECT_FALSE(Eval<bool>("return paused"));
    engine::Object::Destroy(go);
    Frame();
    EXPECT_TRUE(Eval<bool>("return destroyed"));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BehaviourTest, ForwardedEventErrorsGoToTheWarningLogEachTime) {
    struct Case {
        const char* table;
        const char* logged;  // warning text, or null when nothing is called or logged
    };
    // Covers errors raised in the function, errors raised while looking it up, and an error value
    // with no text of its own. The last two cases yield something that is not a function, which is
    // ignored without a warning.
    const Case cases[] = {
        {"return { Update = function() error('no update') end }",
         "(string):1: no update\nLua (at (string):1)"},
        // The look-up itself fails.
        {"return setmetatable({}, { __index = function(t, k) error('no ' .. k) end })",
         "(string):1: no Update\nLua (at (string):1)"},
        {"return { Update = function() error({}) end }",
         "(error object is a table value)\nLua (at <no source>)"},
        {"return { Update = function() local x = nil; x() end }",
         "(string):1: attempt to call local 'x' (a nil value)\nLua (at (string):1)"},
        {"return { Update = 'not a function' }", nullptr},
        {"return setmetatable({}, { __index = function(t, k) return 3 end })", nullptr},
    };
    for (const Case& c : cases) {
        Bind(c.table);
        // Needed because binding looks up Start, and the table whose __index raises an error
        // already fails there.
        log.Clear();  // whatever Start did
        behaviour->usingUpdate = true;
        Frame();
        Frame();
        // Two frames ran with the switch on and one follows with it off. Exactly two warnings
        // therefore show that a failure neither disables later calls nor is reported only once,
        // and that switching off stops them.
        behaviour->usingUpdate = false;
        Frame();
        const auto warnings = log.OfType(LogType::Warning);
        if (!c.logged) {
            EXPECT_TRUE(log.entries().empty()) << c.table;
            continue;
        }
        ASSERT_EQ(warnings.size(), 2u) << c.table;
        for (const auto& w : warnings) {
            EXPECT_EQ(w.text, c.logged);
            EXPECT_EQ(w.contextName, "Dice");
        }
    }
}

TEST_F(BehaviourTest, SwitchedOnFramesAllocateNothingInTheScriptState) {
    Bind(R"(ticks = 0
        return { Update = function() ticks = ticks + 1 end, FixedUpdate = function() ticks = ticks + 1 end })");
    behaviour->usingUpdate = true;
    behaviour->usingFixedUpdate = true;
    Run("jit.off()");  // traces would allocate on their own
    // Without this frame the one-time setup of the first call would count as growth in the
    // measurement.
    Frame();           // the first forwarded call makes what later calls reuse
    lua_State* L = Lua::Inst()->state().Raw();
    lua_gc(L, LUA_GCCOLLECT, 0);
    // With the collector stopped, nothing is freed during the measurement, so a collection cannot
    // hide an allocation.
    lua_gc(L, LUA_GCSTOP, 0);
    // Lua reports its memory as whole kilobytes plus a remainder in bytes; both are needed to
    // notice a small allocation.
    const auto bytes = [L] { return lua_gc(L, LUA_GCCOUNT, 0) * 1024L + lua_gc(L, LUA_GCCOUNTB, 0); };
    const long before = bytes();
    for (int i = 0; i < 10; ++i) Frame(0.02);
    EXPECT_EQ(bytes(), before);
    lua_gc(L, LUA_GCRESTART, 0);
    // Evaluated only after the comparison, because running a chunk allocates by itself. The bound
    // is one Update from the warm-up frame plus ten frames with one Update and one FixedUpdate
    // each: 1 + 20 = 21.
    EXPECT_GE(Eval<int>("return ticks"), 21);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BehaviourTest, DestroyCallsOnDestroyThenReleasesTheTable) {
    // A weak-keyed probe sees the table go once nothing native holds it.
    Bind(R"(
        local T = { OnDestroy = function() destroyed = true end }
        probe = setmetatable({}, { __mode = 'k' })
        probe[T] = true
        return T)");
    Run("collectgarbage('collect')");
    // T was a local of the finished chunk and the probe holds it weakly, so surviving a full
    // collection means that the native side keeps it alive.
    EXPECT_TRUE(Eval<bool>("return next(probe) ~= nil"));
    engine::Object::DestroyImmediate(behaviour);
    EXPECT_TRUE(Eval<bool>("return destroyed"));
    Run("collectgarbage('collect')");
    // Empty only if the behaviour gave up its reference when destroyed; a leaked one would keep
    // the table in the probe.
    EXPECT_TRUE(Eval<bool>("return next(probe) == nil"));
}

TEST_F(BehaviourTest, SetEnvBeforeAndAfterATableIsBound) {
    // The last argument chooses the target: true writes a global, false writes into the bound
    // table. With no table bound, the local write is dropped without an error.
    behaviour->SetEnv("x", common::Value(1), false);
    EXPECT_TRUE(Lua::Inst()->getItem("x").IsNil());
    behaviour->SetEnv("x", common::Value(1), true);
    EXPECT_EQ(Lua::Inst()->getItem("x").As<int>(), 1);
    Bind("T = {} return T");
    behaviour->SetEnv("y", common::Value("local"), false);
    EXPECT_EQ(Eval<std::string>("return T.y"), "local");
    EXPECT_TRUE(Lua::Inst()->getItem("y").IsNil());
}

TEST_F(BehaviourTest, DelayedCallsAndWaits) {
    Lua::Inst()->state().SetItem("b", behaviour);
    // The cancelling call is given a newly built wait of the same length, not the one the
    // coroutine was started with, and still finds it through that and the function.
    Run(R"(
        hits = {}
        b:LuaInvoke(0.5, function(a, c) hits[#hits + 1] = 'invoke ' .. a .. c end, {'x', 'y'})
        b:RunCoroutine(Engine.WaitInstruction.NextFrame(), function() hits[#hits + 1] = 'frame' end, nil)
        function cancelled() hits[#hits + 1] = 'cancelled' end
        b:RunCoroutine(Engine.WaitInstruction.Seconds(0.2), cancelled, nil)
        b:CancelCoroutine(Engine.WaitInstruction.Seconds(0.2), cancelled, nil))");
    Frame(0.1);
    EXPECT_EQ(Eval<std::string>("return table.concat(hits, ',')"), "frame");
    // The clock goes from 0.1 to 0.4 s, past the cancelled 0.2 s wait, and then to 0.7 s, past the
    // 0.5 s call. Both the missing "cancelled" and the late "invoke" are therefore meaningful.
    Frame(0.3);
    Frame(0.3);
    EXPECT_EQ(Eval<std::string>("return table.concat(hits, ',')"), "frame,invoke xy");
    // An error of the called function is the engine's to log.
    Run("b:LuaInvoke(0, function() error('late failure') end, nil)");
    Frame(0.1);
    EXPECT_TRUE(log.Contains(LogType::Exception, "late failure") ||
                log.Contains(LogType::Error, "late failure"));
}

// Scripts that destroy the behaviour they are called on, or its object, on every path by which
// native code calls into them; a failing call after that logs without the object.
TEST_F(BehaviourTest, ScriptsDestroyingTheirCaller) {
    enum class Path { Entry, Bind, Update, Pause, CallWithArgs };
    struct Case {
        const char* name;
        Path path;
        const char* code;    // the entry chunk, or the code returning the table to bind
        const char* logged;  // the error or warning logged, or null
    };
    const Case cases[] = {
        {"entry destroys the object and returns a table", Path::Entry,
         "Engine.Object.DestroyImmediate(Engine.SceneObject.Find('Dice'))\n"
         "return { Start = function() started = true end }",
         nullptr},
        {"entry destroys the object and fails", Path::Entry,
         "Engine.Object.DestroyImmediate(Engine.SceneObject.Find('Dice'))\n"
         "error('after')",
         "lua_main:2: after\nLua (at lua_main:2)"},
        {"Start destroys the behaviour and fails", Path::Bind,
         "local M = {} function M.Start() Engine.Object.DestroyImmediate(M.this) error('in start') end "
         "return M",
         "(string):1: in start\nLua (at (string):1)"},
        {"Update destroys the behaviour and fails", Path::Update,
         "local M = {} function M.Update() Engine.Object.DestroyImmediate(M.this) error('in update') end "
         "return M",
         "(string):1: in update\nLua (at (string):1)"},
        {"OnApplicationPause destroys the object and fails", Path::Pause,
         "local M = {} function M.OnApplicationPause() Engine.Object.DestroyImmediate(M.sceneObject) "
         "error('in pause') end return M",
         "(string):1: in pause\nLua (at (string):1)"},
        {"a call with arguments destroys the object and fails", Path::CallWithArgs,
         "local M = {} function M.f() Engine.Object.DestroyImmediate(M.sceneObject) error('in f') end "
         "return M",
         "(string):1: in f\nLua (at (string):1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Object::DestroyImmediate(go);  // the one before, when it survived
        go = engine::SceneObject::Create("Dice");
        behaviour = go->AddComponent<LuaBehaviour>();
        log.Clear();
        switch (c.path) {
            case Path::Entry: {
                scripts["lua_main"] = c.code;
                bool completed = false;
                behaviour->DoFile("lua_main", [&] { completed = true; });
                Frame();
                EXPECT_TRUE(completed);  // the completion action still runs
                EXPECT_TRUE(Eval<bool>("return started == nil"));
                break;
            }
            case Path::Bind:
                Bind(c.code);
                break;
            case Path::Update:
                Bind(c.code);
                behaviour->usingUpdate = true;
                Frame();
                break;
            case Path::Pause:
                Bind(c.code);
                engine::FrameLoop::Pause(true);
                engine::FrameLoop::Pause(false);
                break;
            case Path::CallWithArgs:
                Bind(c.code);
                EXPECT_TRUE(behaviour->CallMethod("f", std::vector<common::Value>{common::Value(1)}).IsNil());
                break;
        }
        EXPECT_FALSE(behaviour);
        std::vector<engine::LogCapture::Entry> reports;
        for (const auto& e : log.entries())
            if (e.type == LogType::Error || e.type == LogType::Warning) reports.push_back(e);
        if (!c.logged) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, c.logged);
        EXPECT_EQ(reports[0].contextName, "");
    }
}

// Forwarded calls inside forwarded calls (a table calling its own behaviour's CallMethod): when the
// inner one destroys the behaviour, the outer one logs without the object too; destroying another
// object leaves the behaviour's own entries as they were.
TEST_F(BehaviourTest, NestedCallsKnowWhetherTheirBehaviourDied) {
    struct Case {
        const char* victim;  // what the inner call destroys
        bool survives;
        const char* context;  // of both warnings
    };
    const Case cases[] = {{"M.this", false, ""}, {"Engine.SceneObject.Find('Other')", true, "Dice"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victim);
        engine::Object::DestroyImmediate(go);  // the one before, when it survived
        go = engine::SceneObject::Create("Dice");
        engine::SceneObject::Create("Other");
        behaviour = go->AddComponent<LuaBehaviour>();
        Bind(std::string("local M = {}\n"
                         "function M.Inner() Engine.Object.DestroyImmediate(") +
             c.victim +
             ") error('inner') end\n"
             "function M.Update() M.this:CallMethod('Inner') error('outer') end\n"
             "return M");
        log.Clear();
        behaviour->usingUpdate = true;
        Frame();
        EXPECT_EQ(static_cast<bool>(behaviour), c.survives);
        const auto warnings = log.OfType(LogType::Warning);
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0].text, "(string):2: inner\nLua (at (string):2)");
        EXPECT_EQ(warnings[1].text, "(string):3: outer\nLua (at (string):3)");
        for (const auto& w : warnings) EXPECT_EQ(w.contextName, c.context);
        if (behaviour) behaviour->usingUpdate = false;
    }
}

TEST_F(BehaviourTest, EntryErrorsThatAreNotStandardExceptionsAreCaughtToo) {
    // Throws an int, which a handler for std::exception would miss. It must still be caught,
    // reported with a substitute text and followed by the completion action.
    Lua::SetScriptLoader([](const std::string&) -> std::optional<script::Chunk> { throw 42; });
    bool completed = false;
    behaviour->DoFile("lua_main", [&] { completed = true; });
    Frame();
    EXPECT_TRUE(completed);
    const auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "unknown error\nLua (at <no source>)");
    EXPECT_EQ(errors[0].contextName, "Dice");
}

// The source is taken from the position at the start of the message, so "main:3: boom" gives
// "main:3". Text without such a position gets the placeholder.
TEST(FormatException, NamesTheSourceOrSaysThereIsNone) {
    EXPECT_EQ(LuaBehaviour::FormatException(script::ScriptError("main:3: boom")),
              "main:3: boom\nLua (at main:3)");
    EXPECT_EQ(LuaBehaviour::FormatException(common::NullReferenceException()),
              "Object reference not set to an instance of an object.\nLua (at <no source>)");
    EXPECT_EQ(LuaBehaviour::FormatExceptionText("plain"), "plain\nLua (at <no source>)");
}

}  // namespace
}  // namespace Kaltrin::testing

namespace Kaltrin::testing {
namespace {

std::vector<script::RegisterFn> HubClass() {
    return {&script::Register<Messenger>};
}

TEST_F(BehaviourTest, MessageBroadcastsUnderTheObjectNameAndMessageAllUnderItsOwn) {
    Messenger::Reset();
    // Comes before Bind, which asks for the first script state of this test, so that the state
    // knows Messenger when the script uses it.
    script::AddRegistrationList("test.hub", 3, &HubClass);
    Bind(R"(
        got = {}
        Kaltrin.Messenger.AddListener("DiceMessage", function(arg) got[#got + 1] = "dice:" .. tostring(arg) end)
        Kaltrin.Messenger.AddListener("MessageAll", function(arg) got[#got + 1] = "all:" .. tostring(arg) end)
        local M = {}
        function M.Start() M.this:Message(1) M.this:MessageAll("x") end
        return M
    )");
    behaviour->Message(2);
    // The broadcast name is the object's name followed by "Message", here "DiceMessage". Start
    // sends the first two entries during Bind, and the native call adds the last.
    EXPECT_EQ(Eval<std::string>("return table.concat(got, ',')"), "dice:1,all:x,dice:2");
    // The hub's errors reach the caller: the name's entry holds no listener.
    Messenger::Reset();
    // An empty callback creates an entry for the name with no listener in it. Broadcasting to it
    // throws, and Message passes the exception on instead of logging it as failed script calls
    // are.
    Messenger::AddListener("DiceMessage", Callback());
    EXPECT_THROW(behaviour->Message(3), Messenger::BroadcastException);
    Messenger::Reset();
    // The registration list is global, so it is taken out again to keep later tests from
    // inheriting it.
    script::RemoveRegistrationList("test.hub");
}

}  // namespace
}  // namespace Kaltrin::testing
