/*
 * Ties a script table to an engine component. DoFile starts RunEntry, which runs the script and
 * hands the table it returns to Bind; Bind fills in the component's fields and calls the script's
 * "Start". From then on engine events reach table functions of the same name through Forward,
 * until OnDestroy releases the table. Script errors in these calls are caught and logged. Delayed
 * calls run as routines, and those recorded in waits_ can be cancelled.
 */
#include "host/LuaBehaviour.h"

#include <algorithm>

#include "common/Format.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "host/Messenger.h"
#include "script/Error.h"
#include "script/Value.h"

namespace Kaltrin {

namespace {

std::string Formatted(const std::string& message, const std::string& source) {
    // Drops the last two characters of the source: 12 characters keep the first 10. Below two the
    // unsigned subtraction would wrap around, hence the placeholder.
    const std::string at = source.size() >= 2 ? source.substr(0, source.size() - 2) : "<no source>";
    return common::Format("{0}\nLua (at {1})", message, at);
}

// Scripts may destroy the component they are called on, or its object, from any call into them.
// Code after such a call reaches the component only through a handle taken before it, and logs
// against the object only while that is alive.
engine::SceneObject* Context(const engine::Handle<LuaBehaviour>& self) {
    return self ? self->sceneObject().Get() : nullptr;
}

}  // namespace

std::string LuaBehaviour::FormatException(const std::exception& e) {
    const auto* se = dynamic_cast<const script::ScriptError*>(&e);
    return Formatted(e.what(), se ? se->Source() : std::string());
}

// Works only inside a catch block: the bare throw rethrows the exception being handled, and with
// none active it ends the program.
std::string LuaBehaviour::FormatCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return FormatException(e);
    } catch (...) {
        return Formatted("unknown error", "");
    }
}

std::string LuaBehaviour::FormatExceptionText(const std::string& message) {
    return Formatted(message, script::SourceOf(message));
}

// Gives an empty table in place of one that is no longer live, so callers need only test IsNil.
script::Table LuaBehaviour::LiveTable() const {
    return table.Live() ? table : script::Table();
}

void LuaBehaviour::Bind(script::Table myTable, const std::optional<common::Value>& info) {
    table = std::move(myTable);
    if (table.IsNil()) return;
    // Raw sets: no script runs before "Start".
    table.Set("this", static_cast<LuaBehaviour*>(this));
    // These fields are set before "Start" is called, so that function can already use them.
    table.Set("transform", transform());
    table.Set("sceneObject", sceneObject());
    if (info)
        CallMethod("Start", Args(std::vector<common::Value>{*info}));
    else
        CallMethod("Start");
}

void LuaBehaviour::setBehaviour(script::Table myTable) {
    Bind(std::move(myTable), std::nullopt);
}

void LuaBehaviour::SetBehaviourWithParam(script::Table myTable, const common::Value& info) {
    Bind(std::move(myTable), info);
}

LuaBehaviour::~LuaBehaviour() {
    // Destroyed from inside a forwarded call (the script destroyed it): those calls must not
    // touch it once their script returns.
    for (Call* c = calls_; c; c = c->outer) c->destroyed = true;
}

// Calls a table function by name and drops its result; a dead table or a missing function is
// passed over. The Call record sits on this stack frame, where the destructor can mark it, so the
// catch block knows whether the component's members may still be used.
template <class... A>
void LuaBehaviour::Forward(std::string_view function, A&&... args) {
    Call call(this);
    try {
        // The called function may destroy this component, which releases `table`: the call uses
        // nothing of `table` once it has started.
        if (table.Live()) table.CallIfFunction(function, std::forward<A>(args)...);
    } catch (...) {
        engine::Debug::LogWarning(FormatCurrentException(), call.destroyed ? nullptr : sceneObject().Get());
    }
}

// The returned Ref is always empty; a caller that needs the script's result must use the overload
// with arguments.
script::Ref LuaBehaviour::CallMethod(const std::string& function) {
    Forward(function);
    return {};
}

// An absent args calls the function without arguments and returns an empty Ref, whereas an empty
// list goes through CallWith and returns the script's result. A missing function or an error also
// gives an empty Ref.
script::Ref LuaBehaviour::CallMethod(const std::string& function, const Args& args) {
    const engine::Handle<LuaBehaviour> self(this);
    try {
        script::Table t = LiveTable();
        if (t.IsNil()) return {};
        script::Ref f = t.Index(function);
        if (!f.IsFunction()) return {};
        script::Function fn(std::move(f));
        if (!args) {
            fn.Call();
            return {};
        }
        return fn.CallWith(*args);
    } catch (...) {
        engine::Debug::LogWarning(FormatCurrentException(), Context(self));
        return {};
    }
}

// The parameters are taken by value because the routine outlives the call that started it;
// references would dangle after the first wait.
engine::Routine LuaBehaviour::RunEntry(std::string fn, std::function<void()> complete,
                                       std::optional<common::Value> info) {
    co_await engine::WaitEndOfFrame();
    const engine::Handle<LuaBehaviour> self(this);
    // Collected before the script runs, because afterwards the component that supplies it may be
    // gone.
    const EntryEnd ended = TakeEntryEnd();
    bool bound = false;
    std::string error;
    try {
        Lua* lua = Lua::Inst();
        while (!lua->isReady) {
            co_await engine::WaitEndOfFrame();
            // Fetched again after each wait, since the owner may have been destroyed and replaced
            // in the meantime.
            lua = Lua::Inst();
        }
        script::Ref result = lua->DoFile(fn);
        // The entry chunk may have destroyed this activity: nothing is bound to a dead component.
        if (self && result.IsTable()) {
            Bind(script::Table(std::move(result)), info);
            // An error inside the script's "Start" is logged by CallMethod and does not reach this
            // routine, so the entry still counts as bound.
            bound = true;
        } else if (!self) {
            error = "the entry script destroyed its own component";
        }
    } catch (...) {
        error = FormatCurrentException();
        engine::Debug::LogError(error, Context(self));
    }
    // Both callbacks run on success and on failure. If the script returned no table but its
    // component lives, bound is false and error is empty, and the receiver supplies the wording.
    if (ended) ended(bound, error);
    if (complete) complete();
}

void LuaBehaviour::DoFile(const std::string& fn, std::function<void()> complete) {
    StartRoutine(RunEntry(fn, std::move(complete), std::nullopt));
}

void LuaBehaviour::DoFileWithParam(const std::string& fn, const common::Value& info,
                                   std::function<void()> complete) {
    StartRoutine(RunEntry(fn, std::move(complete), info));
}

void LuaBehaviour::SetEnv(const std::string& key, const common::Value& val, bool isGlobal) {
    if (isGlobal) {
        Lua::Inst()->setItem(key, val);
        return;
    }
    script::Table t = LiveTable();
    if (!t.IsNil()) t.Set(key, val);
}

void LuaBehaviour::Message(const common::Value& arg) {
    // The channel depends on the name: "Hall" broadcasts on "HallMessage".
    Messenger::Broadcast(GetName() + "Message", arg);
}

void LuaBehaviour::MessageAll(const common::Value& arg) {
    Messenger::Broadcast("MessageAll", arg);
}

engine::Routine LuaBehaviour::CallAfter(engine::WaitInstruction ins, script::Function func, Args args,
                                        std::uint64_t token) {
    // Its destructor removes the wait's entry when the routine's frame goes, whether the routine
    // finished, threw or was stopped. The weak pointer covers a component that is gone by then,
    // and token 0 means that no entry was recorded.
    struct Forget {
        std::weak_ptr<std::vector<Wait>> waits;
        std::uint64_t token;
        ~Forget() {
            if (auto w = waits.lock(); w && token != 0)
                std::erase_if(*w, [this](const Wait& x) { return x.token == token; });
        }
    } forget{waits_, token};
    co_await ins;
    if (args)
        func.CallWith(*args);
    else
        func.Call();
}

void LuaBehaviour::LuaInvoke(float delaytime, script::Function func, const Args& args) {
    // Token 0 keeps this call out of waits_, so CancelCoroutine cannot find it.
    StartRoutine(CallAfter(engine::WaitSeconds(delaytime), std::move(func), args, 0));
}

void LuaBehaviour::RunCoroutine(engine::WaitInstruction ins, script::Function func, const Args& args) {
    const std::uint64_t token = ++nextToken_;
    // Recorded before the routine starts, so that even one ending at once finds its entry to
    // remove. The loop below looks the entry up by token because the list may have changed
    // meanwhile.
    waits_->push_back(Wait{token, {}, ins, func});
    engine::RoutineRef ref = StartRoutine(CallAfter(ins, std::move(func), args, token));
    for (Wait& w : *waits_)
        if (w.token == token) w.routine = ref;
}

// Stops every recorded wait with the same kind, seconds and function; the arguments are not
// compared. Two waits of 2 seconds on one function both stop, while one of 3 seconds goes on.
void LuaBehaviour::CancelCoroutine(engine::WaitInstruction ins, script::Function func, const Args&) {
    // Collected first, because stopping a routine can remove its entry from waits_ during the
    // walk.
    std::vector<engine::RoutineRef> stop;
    for (const Wait& w : *waits_) {
        if (w.ins.kind == ins.kind && w.ins.seconds == ins.seconds && w.func == func)
            stop.push_back(w.routine);
    }
    for (engine::RoutineRef r : stop) StopRoutine(r);
}

void LuaBehaviour::Update() {
    if (usingUpdate) Forward("Update");
}

void LuaBehaviour::FixedUpdate() {
    if (usingFixedUpdate) Forward("FixedUpdate");
}

// The focus value is not passed on to the script, whereas OnApplicationPause does pass its flag.
void LuaBehaviour::OnApplicationFocus(bool) {
    Forward("OnApplicationFocus");
}

void LuaBehaviour::OnApplicationPause(bool paused) {
    Forward("OnApplicationPause", paused);
}

void LuaBehaviour::OnDestroy() {
    Forward("OnDestroy");
    // Released only after the script's own "OnDestroy" has run, since that call still needs the
    // table.
    table = script::Table();
}

}  // namespace Kaltrin
