#pragma once
// A behaviour whose logic is a script table: the table receives "Start" when it is bound and the
// engine's events while the component lives; scripts get delayed calls and waits on it.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Value.h"
#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "host/Lua.h"
#include "script/Bridge.h"
#include "script/Ref.h"

namespace Kaltrin {

class LuaBehaviour : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.LuaBehaviour";
    using Args = std::optional<std::vector<common::Value>>;

    // "{0}\nLua (at {1})": the error's message and its source without the last two characters,
    // or "<no source>".
    static std::string FormatException(const std::exception& e);
    // The same for the error being handled (inside a catch block); one that is not a
    // std::exception reads "unknown error".
    static std::string FormatCurrentException();
    // The same for an error text as scripts hold it.
    static std::string FormatExceptionText(const std::string& message);

    LuaBehaviour() = default;
    ~LuaBehaviour() override;

    Lua* lua() const { return Lua::Inst(); }
    const script::Table& GetChunk() const { return table; }

    // Keeps the table, sets its "this", "transform" and "sceneObject" fields and calls its "Start".
    void setBehaviour(script::Table myTable);
    // The same, calling "Start" with `info`.
    void SetBehaviourWithParam(script::Table myTable, const common::Value& info);

    // Calls the table's function `function`: without arguments and returning none, or with the
    // elements of `args` returning the call's result. An error goes to the warning log.
    script::Ref CallMethod(const std::string& function);
    script::Ref CallMethod(const std::string& function, const Args& args);

    // The entry runner: at the end of the frame, once the script state is ready, runs `fn` and
    // binds a returned table; `complete` runs afterwards, also after an error.
    void DoFile(const std::string& fn, std::function<void()> complete);
    void DoFileWithParam(const std::string& fn, const common::Value& info, std::function<void()> complete);

    // Sets `key` globally, or in the bound table; nothing when not global and no table is bound.
    void SetEnv(const std::string& key, const common::Value& val, bool isGlobal);

    // Calls `func` after `delaytime` seconds of game time, or after the wait instruction.
    // Errors of `func` are not caught here: the engine logs them.
    void LuaInvoke(float delaytime, script::Function func, const Args& args);
    void RunCoroutine(engine::WaitInstruction ins, script::Function func, const Args& args);
    // Stops the waits that RunCoroutine started with the same function and an equal instruction.
    void CancelCoroutine(engine::WaitInstruction ins, script::Function func, const Args& args);

    // Broadcasts on the event hub: "<scene object name>Message", or "MessageAll", with `arg`.
    // The hub's errors reach the caller.
    void Message(const common::Value& arg);
    void MessageAll(const common::Value& arg);

    const script::Table& GetData() const { return data_; }
    void SetData(script::Table value) { data_ = std::move(value); }

    bool usingUpdate = false;
    bool usingFixedUpdate = false;
    script::Table table;

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template staticMethod<&LuaBehaviour::FormatExceptionText>("FormatException");
        d.template method<&LuaBehaviour::setBehaviour>("setBehaviour");
        d.template method<&LuaBehaviour::SetBehaviourWithParam>("SetBehaviourWithParam");
        d.template method<&LuaBehaviour::DoFile>("DoFile");
        d.template method<&LuaBehaviour::DoFileWithParam>("DoFileWithParam");
        d.template method<&LuaBehaviour::GetChunk>("GetChunk");
        d.template method<&LuaBehaviour::SetEnv>("SetEnv");
        d.template method<&LuaBehaviour::LuaInvoke>("LuaInvoke");
        d.template method<&LuaBehaviour::RunCoroutine>("RunCoroutine");
        d.template method<&LuaBehaviour::CancelCoroutine>("CancelCoroutine");
        d.template method<static_cast<script::Ref (LuaBehaviour::*)(const std::string&)>(
                              &LuaBehaviour::CallMethod),
                          static_cast<script::Ref (LuaBehaviour::*)(const std::string&, const Args&)>(
                              &LuaBehaviour::CallMethod)>("CallMethod");
        d.template method<&LuaBehaviour::Message>("Message");
        d.template method<&LuaBehaviour::MessageAll>("MessageAll");
        d.template field<&LuaBehaviour::usingUpdate>("usingUpdate");
        d.template field<&LuaBehaviour::usingFixedUpdate>("usingFixedUpdate");
        d.template property<&LuaBehaviour::GetData, &LuaBehaviour::SetData>("data");
    }

  protected:
    // How one run of the entry runner ended: `bound` when it bound a returned table (and called its
    // "Start"); otherwise `error` says why (empty when the script returned no table).
    using EntryEnd = std::function<void(bool bound, const std::string& error)>;
    // Asked once as each run of the entry runner begins, while the component lives: what to tell
    // when the run ends. Nothing by default; the script activity reports the game load's end.
    virtual EntryEnd TakeEntryEnd() { return {}; }

    void Update() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

  private:
    struct Wait {
        std::uint64_t token;
        engine::RoutineRef routine;
        engine::WaitInstruction ins;
        script::Function func;
    };

    void Bind(script::Table myTable, const std::optional<common::Value>& info);
    engine::Routine RunEntry(std::string fn, std::function<void()> complete,
                             std::optional<common::Value> info);
    engine::Routine CallAfter(engine::WaitInstruction ins, script::Function func, Args args,
                              std::uint64_t token);
    // The bound table, or an empty one when none is bound or its state is gone.
    script::Table LiveTable() const;
    // Calls the table's function `function` with `args`, dropping its results, as CallMethod
    // without arguments does: one protected call that allocates nothing, for the engine's events.
    template <class... A>
    void Forward(std::string_view function, A&&... args);

    // A forwarded call in progress, innermost first. The called script may destroy this component:
    // its destructor marks every call in progress, which then touch nothing of it. Cheaper than a
    // handle held across each call, which costs two atomic operations.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"  // the destructor takes it out again
#endif
    struct Call {
        explicit Call(LuaBehaviour* b) : self(b), outer(b->calls_) { b->calls_ = this; }
        ~Call() {
            if (!destroyed) self->calls_ = outer;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        LuaBehaviour* self;
        Call* outer;
        bool destroyed = false;
    };
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    Call* calls_ = nullptr;

    script::Table data_;
    // Shared with the routines, which forget their entry when they end, even after the component.
    std::shared_ptr<std::vector<Wait>> waits_ = std::make_shared<std::vector<Wait>>();
    std::uint64_t nextToken_ = 0;
};

}  // namespace Kaltrin
