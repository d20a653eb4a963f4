#pragma once
// Engine objects in scripts: scene objects, components and assets are held through their alive
// cell, so that a destroyed one tests as null (IsNull) and any member used on it raises the
// null-reference error. Handles cross as the object or nil.
#include <memory>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "script/Bind.h"
#include "script/Bridge.h"
#include "script/Convert.h"

namespace script {

template <class T>
struct Holding<T, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    using Held = std::shared_ptr<engine::detail::AliveCell>;
    static Held Hold(T* p) { return p->AliveCell(); }
    static bool Alive(const Held& cell) { return cell->alive; }
    static constexpr bool kTracked = true;
};

template <class T>
struct Convert<engine::Handle<T>> {
    static void Push(lua_State* L, const engine::Handle<T>& h) {
        if (T* p = h.Get())
            PushObject<T>(L, p);
        else
            lua_pushnil(L);
    }
    // A destroyed object arrives as a null handle.
    static engine::Handle<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        Box* b = ToBox(L, idx);
        void* p = b ? CastTo(b, &ClassOf<T>::info) : nullptr;
        if (p == nullptr) throw common::InvalidCastException();
        if (!IsAlive(b)) return {};
        return engine::Handle<T>(static_cast<T*>(p));
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || IsObjectOf(L, idx, &ClassOf<T>::info);
    }
};

// Wait instructions for RunCoroutine: Engine.WaitInstruction.Seconds(0.5), .NextFrame(),
// .EndOfFrame().
template <>
struct Surface<engine::WaitInstruction> {
    static engine::WaitInstruction Seconds(double s) { return engine::WaitSeconds(s); }
    static engine::WaitInstruction NextFrame() { return engine::NextFrame(); }
    static engine::WaitInstruction EndOfFrame() { return engine::WaitEndOfFrame(); }
    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Seconds>("Seconds");
        d.template staticMethod<&NextFrame>("NextFrame");
        d.template staticMethod<&EndOfFrame>("EndOfFrame");
        d.template field<&engine::WaitInstruction::seconds>("seconds");
    }
};

}  // namespace script
