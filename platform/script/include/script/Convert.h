#pragma once
// How native values cross into and out of the script state. Convert<T> has three operations:
// Push (native → script), Get (script → native; fails like the runtime's own argument checks)
// and Is (whether a script value can stand for a T, used to choose between overloads).
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "common/Errors.h"
#include "script/Box.h"
#include "script/Error.h"
#include "script/Ref.h"

namespace script {

template <class T, class Enable = void>
struct Convert;

template <class T>
using Plain = std::remove_cvref_t<T>;

// ---- how an object of a described class is held in its box ----

// Non-owning by default; the engine's objects specialise this to hold a handle that knows when
// the object is destroyed.
template <class T, class Enable = void>
struct Holding {
    using Held = T*;
    static Held Hold(T* p) { return p; }
    static bool Alive(const Held&) { return true; }
    static constexpr bool kTracked = false;
};

// Dynamic classes: the registered class of a polymorphic object's most derived type.
const ClassInfo* DynamicClass(const std::type_info& type);
void RecordDynamicClass(const std::type_info& type, const ClassInfo* cls);

// Whether the class has its tables in this state.
inline bool IsRegistered(lua_State* L, const ClassInfo* cls) {
    PushClassMetatable(L, cls);
    bool yes = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return yes;
}

// The class a box for `p` gets: its dynamic class when that is registered here, else T; `ptr`
// becomes the pointer to match.
template <class T>
const ClassInfo* BoxClassFor(lua_State* L, T* p, void*& ptr) {
    const ClassInfo* cls = &ClassOf<T>::info;
    ptr = const_cast<std::remove_const_t<T>*>(p);
    if constexpr (std::is_polymorphic_v<T>) {
        const std::type_info& dyn = typeid(*p);
        if (dyn != typeid(T)) {
            const ClassInfo* d = DynamicClass(dyn);
            if (d != nullptr && IsRegistered(L, d)) {
                cls = d;
                ptr = dynamic_cast<void*>(const_cast<std::remove_const_t<T>*>(p));
            }
        }
    }
    return cls;
}

// Pushes the object `p` (not null) as a box of its dynamic class when that class is registered
// here, else of T.
template <class T>
void PushObject(lua_State* L, T* p) {
    void* ptr = nullptr;
    const ClassInfo* cls = BoxClassFor(L, p, ptr);
    using H = Holding<std::remove_const_t<T>>;
    auto* b = NewBox<typename H::Held>(L, cls, H::Hold(const_cast<std::remove_const_t<T>*>(p)));
    b->ptr = ptr;
    if constexpr (H::kTracked) {
        b->alive = [](const Box* self) {
            return H::Alive(static_cast<const HeldBox<typename H::Held>*>(self)->held);
        };
    }
}

// Shared objects: the box shares ownership.
using SharedBox = HeldBox<std::shared_ptr<void>>;
void DestroyShared(Box* b);

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
    void* ptr = nullptr;
    const ClassInfo* cls = BoxClassFor(L, p.get(), ptr);
    auto* b =
        NewBox<std::shared_ptr<void>>(L, cls, std::const_pointer_cast<void>(std::shared_ptr<const void>(p)));
    b->ptr = ptr;
    b->destroy = &DestroyShared;
}

// Pushes a copy of a value-type object.
template <class T>
void PushCopy(lua_State* L, T value) {
    auto* b = NewBox<T>(L, &ClassOf<T>::info, std::move(value));
    b->ptr = &b->held;
}

inline bool IsObjectOf(lua_State* L, int idx, const ClassInfo* cls) {
    Box* b = ToBox(L, idx);
    return b != nullptr && CastTo(b, cls) != nullptr;
}

// ---- scalars ----

template <>
struct Convert<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return false;
        luaL_checktype(L, idx, LUA_TBOOLEAN);
        return lua_toboolean(L, idx) != 0;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
};

// Integers take a script number, truncated toward zero; one outside the type's range is an
// overflow rather than undefined behaviour.
template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Get(lua_State* L, int idx) {
        const lua_Number n = luaL_checknumber(L, idx);
        // Bounds on the untruncated number: the cast truncates toward zero. The upper bound is
        // exclusive, max()+1 being exactly representable where max() may not be.
        constexpr lua_Number lo = static_cast<lua_Number>(std::numeric_limits<T>::min());
        constexpr lua_Number hi = 2 * static_cast<lua_Number>(std::numeric_limits<T>::max() / 2 + 1);
        constexpr bool wide = sizeof(T) >= sizeof(std::int64_t);
        if (!((wide ? n >= lo : n > lo - 1) && n < hi)) throw common::OverflowException();
        return static_cast<T>(n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Get(lua_State* L, int idx) { return static_cast<T>(luaL_checknumber(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { Convert<U>::Push(L, static_cast<U>(v)); }
    static T Get(lua_State* L, int idx) { return static_cast<T>(Convert<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Convert<U>::Is(L, idx); }
};

template <>
struct Convert<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Get(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = luaL_checklstring(L, idx, &n);
        return std::string(s, n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

// A view stays valid while the value is on the stack, which covers a call's arguments.
template <>
struct Convert<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string_view Get(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = luaL_checklstring(L, idx, &n);
        return std::string_view(s, n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Convert<const char*> {
    static void Push(lua_State* L, const char* v) {
        if (v == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, v);
    }
    static const char* Get(lua_State* L, int idx) { return luaL_checkstring(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Convert<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

// ---- script values ----

template <>
struct Convert<Ref> {
    static void Push(lua_State* L, const Ref& v) { v.Push(L); }
    static Ref Get(lua_State* L, int idx) { return Ref::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Convert<Table> {
    static void Push(lua_State* L, const Table& v) { v.Push(L); }
    static Table Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return Table();
        luaL_checktype(L, idx, LUA_TTABLE);
        return Table::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx) || lua_isnil(L, idx); }
};

template <>
struct Convert<Function> {
    static void Push(lua_State* L, const Function& v) { v.Push(L); }
    static Function Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return Function();
        luaL_checktype(L, idx, LUA_TFUNCTION);
        return Function::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isfunction(L, idx) || lua_isnil(L, idx); }
};

// ---- containers ----

template <class T>
struct Convert<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Convert<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::Get(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || Convert<T>::Is(L, idx); }
};

// Arrays are script tables with elements 1..n.
template <class T>
struct Convert<std::vector<T>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                Convert<bool>::Push(L, v[i]);
            else
                Convert<T>::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    static std::vector<T> Get(lua_State* L, int idx) {
        std::vector<T> out;
        if (lua_isnoneornil(L, idx)) return out;
        luaL_checktype(L, idx, LUA_TTABLE);
        idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
        const int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Convert<T>::Get(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx) || lua_isnil(L, idx); }
};

// ---- objects of described classes ----

// By pointer: nil is null; the object is not owned.
template <class T>
struct Convert<T*, std::enable_if_t<Described<std::remove_const_t<T>>>> {
    using U = std::remove_const_t<T>;
    static void Push(lua_State* L, T* p) {
        if (p == nullptr)
            lua_pushnil(L);
        else
            PushObject<U>(L, const_cast<U*>(p));
    }
    static T* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        return CheckObject<U>(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || IsObjectOf(L, idx, &ClassOf<U>::info);
    }
};

// Shared objects: a box made from a shared pointer gives it back; nil is null.
template <class T>
struct Convert<std::shared_ptr<T>, std::enable_if_t<Described<std::remove_const_t<T>>>> {
    using U = std::remove_const_t<T>;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (p)
            PushShared<U>(L, std::const_pointer_cast<U>(p));
        else
            lua_pushnil(L);
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        U* p = CheckObject<U>(L, idx);
        Box* b = ToBox(L, idx);
        if (b->destroy != &DestroyShared) throw common::InvalidCastException();
        return std::shared_ptr<T>(static_cast<SharedBox*>(b)->held, p);
    }
    static bool Is(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return true;
        Box* b = ToBox(L, idx);
        return b != nullptr && b->destroy == &DestroyShared && CastTo(b, &ClassOf<U>::info) != nullptr;
    }
};

// By value: a copy goes into the box (value types such as vectors and colours).
template <class T>
struct Convert<T, std::enable_if_t<Described<T> && !std::is_pointer_v<T>>> {
    static void Push(lua_State* L, const T& v) { PushCopy<T>(L, v); }
    static T Get(lua_State* L, int idx) { return *CheckObject<T>(L, idx); }
    static bool Is(lua_State* L, int idx) { return IsObjectOf(L, idx, &ClassOf<T>::info); }
};

// ---- parameters and results of bound members ----

template <class A>
inline constexpr bool kObjectRef = std::is_reference_v<A>&& Described<Plain<A>>;

// What Get yields for a parameter of type A: a pointer for references to described classes.
template <class A>
using ArgStore = std::conditional_t<kObjectRef<A>, std::remove_reference_t<A>*,
                                    decltype(Convert<Plain<A>>::Get(nullptr, 0))>;

template <class A>
ArgStore<A> GetArg(lua_State* L, int idx) {
    if constexpr (kObjectRef<A>) {
        return CheckObject<Plain<A>>(L, idx);
    } else {
        return Convert<Plain<A>>::Get(L, idx);
    }
}

template <class A>
bool IsArg(lua_State* L, int idx) {
    if constexpr (kObjectRef<A>) {
        return IsObjectOf(L, idx, &ClassOf<Plain<A>>::info);
    } else {
        return Convert<Plain<A>>::Is(L, idx);
    }
}

template <class A, class S>
decltype(auto) PassArg(S& s) {
    if constexpr (kObjectRef<A>) {
        return static_cast<A>(*s);
    } else if constexpr (std::is_lvalue_reference_v<A>) {
        return static_cast<A>(s);
    } else {
        return static_cast<std::remove_reference_t<A>&&>(s);
    }
}

// Objects of classes with virtual members are passed by reference; other described classes are
// value types and are copied.
template <class T>
inline constexpr bool kByReference = std::is_polymorphic_v<T> || Holding<T>::kTracked;

template <class R>
void PushResult(lua_State* L, R&& r) {
    if constexpr (std::is_lvalue_reference_v<R> && Described<Plain<R>> && kByReference<Plain<R>>) {
        PushObject<Plain<R>>(L, const_cast<Plain<R>*>(&r));
    } else {
        Convert<Plain<R>>::Push(L, std::forward<R>(r));
    }
}

// Pushes each value in turn.
template <class... A>
void PushAll(lua_State* L, A&&... values) {
    (void)L;
    (PushResult<A>(L, std::forward<A>(values)), ...);
}

// ---- templates of Ref, Table and Function that need Convert ----

template <class T>
T Ref::As() const {
    lua_State* L = Enter();
    Push(L);
    struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 1); }
    } pop{L};
    return Convert<T>::Get(L, lua_gettop(L));
}

template <class V>
void Table::Set(const std::string& key, V&& value) const {
    lua_State* L = Enter();
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    PushResult<V>(L, std::forward<V>(value));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

template <class T>
T Table::Get(const std::string& key) const {
    return RawGet(key).template As<T>();
}

template <class... A>
bool Table::CallIfFunction(std::string_view key, A&&... args) const {
    lua_State* L = Enter();
    Core& core = *core_;
    Core::Scope scope(core);
    struct Restore {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{L, lua_gettop(L)};
    luaL_checkstack(L, static_cast<int>(sizeof...(A)) + 5, "too many arguments");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);  // Push(L): L is this reference's own state
    // Nothing of `this` is used from here on: the call may destroy it.
    // The table itself first, the common case: a plain table that holds the function.
    core.PushName(L, key);
    lua_rawget(L, -2);
    const Found found = lua_type(L, -1) == LUA_TFUNCTION ? Found::Function : FindBeyond(L, core, key);
    switch (found) {
        case Found::None:
            return false;
        case Found::Function:  // the function on top, above the table and the key: call it
            PushAll(L, std::forward<A>(args)...);
            scope.PCall(L, static_cast<int>(sizeof...(A)), 0);
            return true;
        case Found::NeedsIndex:  // the table and the key on top
            break;
    }
    PushFieldCaller(L);
    lua_insert(L, -3);
    PushAll(L, std::forward<A>(args)...);
    scope.PCall(L, static_cast<int>(sizeof...(A)) + 2, 1);
    return lua_toboolean(L, -1) != 0;
}

template <class... A>
Ref Function::Call(A&&... args) const {
    lua_State* L = Enter();
    Core::Scope scope(Core::Of(L));
    const int top = lua_gettop(L);
    luaL_checkstack(L, static_cast<int>(sizeof...(A)) + 2, "too many arguments");
    Push(L);
    PushAll(L, std::forward<A>(args)...);
    scope.PCall(L, static_cast<int>(sizeof...(A)), 1);
    Ref r = Ref::FromStack(L, -1);
    lua_settop(L, top);
    return r;
}

template <class V>
Ref Function::CallWith(const std::vector<V>& args) const {
    lua_State* L = Enter();
    Core::Scope scope(Core::Of(L));
    const int top = lua_gettop(L);
    luaL_checkstack(L, static_cast<int>(args.size()) + 2, "too many arguments");
    Push(L);
    for (const V& a : args) PushResult<const V&>(L, a);
    scope.PCall(L, static_cast<int>(args.size()), 1);
    Ref r = Ref::FromStack(L, -1);
    lua_settop(L, top);
    return r;
}

}  // namespace script
