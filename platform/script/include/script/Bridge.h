#pragma once
// Callback bridges: a script function standing where native code expects a callback. The bridge
// calls the function under a protected call; a script error goes to the installed reporter and
// the caller carries on. Two bridges of the same script function compare equal, so a listener
// added with a function can be removed with the same function.
#include <lua.hpp>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "script/Bind.h"
#include "script/Convert.h"
#include "script/Ref.h"

namespace script {

// Where the script errors of bridged callbacks go. A layer above installs one (the host sends
// them to its logger); with none, they are written to the standard error stream.
using ErrorReporter = std::function<void(const std::exception& error)>;
// Installs a reporter (null: the default) and returns the one it replaces.
ErrorReporter SetErrorReporter(ErrorReporter reporter);
// Reports a script error of a bridged callback.
void ReportCallbackError(const std::exception& error);

template <class Sig>
class Bridge;

template <class R, class... A>
class Bridge<R(A...)> {
  public:
    explicit Bridge(Function fn) : fn_(std::move(fn)) {}

    // From another thread than the state's this throws InvalidOperationException without
    // touching the state; every other failure is reported and yields R's default.
    R operator()(A... args) const {
        const auto& core = fn_.core();
        if (core && !core->OnMainThread()) fn_.Enter();  // throws the refusal
        try {
            Ref result = fn_.Call(std::forward<A>(args)...);
            if constexpr (!std::is_void_v<R>) {
                if (!result.IsNil()) return result.template As<R>();
            }
        } catch (const std::exception& e) {
            ReportCallbackError(e);
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }

    const Function& function() const { return fn_; }
    friend bool operator==(const Bridge& a, const Bridge& b) { return a.fn_ == b.fn_; }

  private:
    Function fn_;
};

// A native callable pushed into a script: a userdata that is called like a function.
template <class R, class... A>
struct NativeCallable {
    std::function<R(A...)> fn;

    static int Call(lua_State* L);
    static int Gc(lua_State* L) {
        static_cast<NativeCallable*>(lua_touserdata(L, 1))->~NativeCallable();
        return 0;
    }
};

template <class R, class... A>
int NativeCallable<R, A...>::Call(lua_State* L) {
    auto* self = static_cast<NativeCallable*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        auto args = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple<ArgStore<A>...>{GetArg<A>(L, 1 + static_cast<int>(I))...};
        }
        (std::index_sequence_for<A...>{});
        return std::apply(
            [&](auto&... a) {
                if constexpr (std::is_void_v<R>) {
                    self->fn(PassArg<A>(a)...);
                    return 0;
                } else {
                    PushResult<R>(L, self->fn(PassArg<A>(a)...));
                    return 1;
                }
            },
            args);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    detail::RaiseTop(L, 1);
}

// std::function: a script function becomes a bridge; nil an empty function. A bridged function
// goes back to scripts as the script function it came from.
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
        } else if (const auto* b = f.template target<Bridge<R(A...)>>()) {
            b->function().Push(L);
        } else {
            using N = NativeCallable<R, A...>;
            void* mem = lua_newuserdata(L, sizeof(N));
            ::new (mem) N{f};
            lua_createtable(L, 0, 1);
            lua_pushcfunction(L, &N::Gc);
            lua_setfield(L, -2, "__gc");
            lua_setmetatable(L, -2);
            lua_pushcclosure(L, &N::Call, 1);
        }
    }
    static F Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return F();
        luaL_checktype(L, idx, LUA_TFUNCTION);
        return F(Bridge<R(A...)>(Function::FromStack(L, idx)));
    }
    static bool Is(lua_State* L, int idx) { return lua_isfunction(L, idx) || lua_isnil(L, idx); }
};

// Two std::function values that bridge the same script function.
template <class R, class... A>
bool SameBridge(const std::function<R(A...)>& a, const std::function<R(A...)>& b) {
    const auto* x = a.template target<Bridge<R(A...)>>();
    const auto* y = b.template target<Bridge<R(A...)>>();
    return x != nullptr && y != nullptr && *x == *y;
}

}  // namespace script
