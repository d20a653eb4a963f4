#pragma once
// How native objects live in the script state: every object a script holds is a full userdata
// "box" that names the object's class and points at it. Value types are copied into the box,
// scene objects and components are held through a handle so that a destroyed one tests as null.
#include <lua.hpp>

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "common/Errors.h"

namespace script {

// One registered class. Static per C++ type, shared by every script state; the state keeps the
// class's tables in its registry under the address of this record.
struct ClassInfo {
    const char* name = nullptr;        // script name, dotted
    const ClassInfo* base = nullptr;   // registered base class, if any
    void* (*toBase)(void*) = nullptr;  // adjusts a pointer to this class into one to `base`
};

// A class described for scripts: it names itself and lists its members.
template <class T>
concept Described = requires {
    T::kScriptName;
};

// The record of T, named from the start, so that errors can name a class that has not registered.
template <class T>
struct ClassOf {
    static constexpr const char* ScriptName() {
        if constexpr (Described<T>) {
            return T::kScriptName;
        } else {
            return nullptr;
        }
    }
    static inline ClassInfo info{ScriptName()};
};

struct Box {
    const void* magic;
    const ClassInfo* cls;       // dynamic class of the object
    void* ptr;                  // the object, as a pointer to `cls`'s type
    bool (*alive)(const Box*);  // null: always alive
    void (*destroy)(Box*);      // null: nothing to release
};

inline constexpr char kBoxMagic = 0;

template <class H>
struct HeldBox : Box {
    H held;
};

// The box at `idx`, or null when the value is no box of ours. The size test keeps foreign
// userdata (files, for one) from being read as a box; it also turns light userdata away, whose
// length is 0, so that no type test is needed on every call.
inline Box* ToBox(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (p == nullptr || lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    Box* b = static_cast<Box*>(p);
    return b->magic == &kBoxMagic ? b : nullptr;
}

inline bool IsAlive(const Box* b) {
    return b->alive == nullptr || b->alive(b);
}

// Pointer to `target`'s type, walking up from the box's class; null when the box's class does not
// derive from `target`.
inline void* CastTo(const Box* b, const ClassInfo* target) {
    const ClassInfo* c = b->cls;
    void* p = b->ptr;
    while (c != target) {
        if (c == nullptr || c->base == nullptr) return nullptr;
        p = c->toBase(p);
        c = c->base;
    }
    return p;
}

// The object at `idx` as a T; throws the invalid-cast error for a value of another class and the
// null-reference error for nil or a destroyed object.
template <class T>
T* CheckObject(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (b == nullptr) {
        if (lua_isnoneornil(L, idx)) throw common::NullReferenceException();
        throw common::InvalidCastException();
    }
    void* p = b->cls == &ClassOf<T>::info ? b->ptr : CastTo(b, &ClassOf<T>::info);
    if (p == nullptr) throw common::InvalidCastException();
    if (!IsAlive(b)) throw common::NullReferenceException();
    return static_cast<T*>(p);
}

// Pushes the metatable of a class registered in this state, or nil.
inline void PushClassMetatable(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Makes a box holding `H` (constructed from args) with the class's metatable and leaves it on the
// stack. `ptr` is derived from the held value by `point`.
template <class H, class... A>
HeldBox<H>* NewBox(lua_State* L, const ClassInfo* cls, A&&... args) {
    void* mem = lua_newuserdata(L, sizeof(HeldBox<H>));
    auto* b = static_cast<HeldBox<H>*>(mem);
    b->magic = &kBoxMagic;
    b->cls = cls;
    b->ptr = nullptr;
    b->alive = nullptr;
    b->destroy = nullptr;
    // Until the held value exists, __gc must find nothing to destroy.
    PushClassMetatable(L, cls);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        // A native error, not a script one: objects are also pushed where no protected call runs
        // (setting an item, a callback's arguments); a wrapper turns it into a script error.
        throw common::InvalidOperationException(std::string("class ") + (cls->name ? cls->name : "?") +
                                                " is not registered");
    }
    lua_setmetatable(L, -2);
    ::new (static_cast<void*>(&b->held)) H(std::forward<A>(args)...);
    if constexpr (!std::is_trivially_destructible_v<H>) {
        b->destroy = [](Box* self) { static_cast<HeldBox<H>*>(self)->held.~H(); };
    }
    return b;
}

}  // namespace script
