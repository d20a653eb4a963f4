#pragma once
// Class registration from a class's own description. A class states its script surface once:
//
//   static constexpr const char* kScriptName = "Kaltrin.Lua";
//   template <class D> static void Describe(D& d) { d.template method<&Lua::DoFile>("DoFile"); ... }
//
// and Register<T> turns that into tables of the script state. Every member gets a wrapper that
// is generated here at compile time from its member pointer, given as a template argument, so
// the wrapper calls the member directly, as a hand-written C function would.
//
// Wrapper contract: the wrapper converts the arguments (a number argument that is not a number
// fails in the runtime's own check), calls the member and leaves its result; an error raised by
// the member becomes a script error carrying its text, raised by the wrapper itself.
#include <lua.hpp>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "script/Box.h"
#include "script/Convert.h"

namespace script {

namespace detail {

// ---- callables ----

template <class F>
struct Fn;

template <class R, class... A>
struct Fn<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct Fn<R (*)(A...) noexcept> : Fn<R (*)(A...)> {};

template <class R, class C, class... A>
struct Fn<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) const> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) noexcept> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Fn<R (C::*)(A...) const noexcept> : Fn<R (C::*)(A...)> {};

template <class F>
inline constexpr std::size_t kArity = std::tuple_size_v<typename Fn<F>::Args>;

// ---- raising ----

// Raises the text on top of the stack as a script error, prefixed with the position of the
// script code `level` frames up.
[[noreturn]] void RaiseTop(lua_State* L, int level);
// Raises `text` in the same way.
[[noreturn]] void Raise(lua_State* L, int level, const char* text);

// Runs the body of a wrapper; a native error becomes a script error. Errors of the runtime itself
// (argument checks) pass through untouched.
template <class Body>
int Guarded(lua_State* L, int level, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    RaiseTop(L, level);
}

// A wrapper: `Run` is its body, given the member. Not flattened: inlining every member's whole
// call tree into its wrapper grew the client's code by a twentieth for a few per cent on one-line
// members.
template <auto f, int (*Run)(lua_State*, const decltype(f)&)>
int FromConstant(lua_State* L) {
    return Run(L, f);
}

// ---- calling ----

// Converts the arguments from `first` on, calls f and pushes its result; returns the number of
// results.
template <class T, class F, std::size_t... I>
int Invoke(lua_State* L, T* self, const F& f, int first, std::index_sequence<I...>) {
    using Args = typename Fn<F>::Args;
    using R = typename Fn<F>::Ret;
    std::tuple<ArgStore<std::tuple_element_t<I, Args>>...> args{
        GetArg<std::tuple_element_t<I, Args>>(L, first + static_cast<int>(I))...};
    (void)args;
    auto call = [&]() -> decltype(auto) {
        if constexpr (Fn<F>::kMember) {
            return (self->*f)(PassArg<std::tuple_element_t<I, Args>>(std::get<I>(args))...);
        } else {
            (void)self;
            return f(PassArg<std::tuple_element_t<I, Args>>(std::get<I>(args))...);
        }
    };
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else {
        PushResult<R>(L, call());
        return 1;
    }
}

template <class T, class F>
int Invoke(lua_State* L, T* self, const F& f, int first) {
    return Invoke<T>(L, self, f, first, std::make_index_sequence<kArity<F>>{});
}

template <class F, std::size_t... I>
bool Matches(lua_State* L, int first, int count, std::index_sequence<I...>) {
    using Args = typename Fn<F>::Args;
    return count == static_cast<int>(sizeof...(I)) &&
           (IsArg<std::tuple_element_t<I, Args>>(L, first + static_cast<int>(I)) && ...);
}

// One method or static function.
template <class T, class F>
int RunMethod(lua_State* L, const F& f) {
    return Guarded(L, 1, [&] {
        if constexpr (Fn<F>::kMember) {
            return Invoke<T>(L, CheckObject<T>(L, 1), f, 2);
        } else {
            return Invoke<T>(L, static_cast<T*>(nullptr), f, 1);
        }
    });
}

inline std::string NoMatchText(const char* name) {
    return std::string("No matched override function ") + (name ? name : "?") + " to call";
}

// Overloads: the first, in declaration order, whose parameter count and types fit the arguments.
// The member's name, for the text when none fits, is upvalue 1.
template <class T, class Fs, std::size_t... I>
int CallOverload(lua_State* L, const Fs& fs, std::index_sequence<I...>) {
    constexpr bool member = Fn<std::tuple_element_t<0, Fs>>::kMember;
    T* self = nullptr;
    int first = 1;
    if constexpr (member) {
        self = CheckObject<T>(L, 1);
        first = 2;
    }
    const int count = lua_gettop(L) - first + 1;
    int results = -1;
    (void)((Matches<std::tuple_element_t<I, Fs>>(
                L, first, count, std::make_index_sequence<kArity<std::tuple_element_t<I, Fs>>>{}) &&
            ((results = Invoke<T>(L, self, std::get<I>(fs), first)), true)) ||
           ...);
    if (results < 0) throw common::Exception(NoMatchText(lua_tostring(L, lua_upvalueindex(1))));
    return results;
}

template <class T, auto... f>
int OverloadConstant(lua_State* L) {
    static constexpr std::tuple<decltype(f)...> fs{f...};
    return Guarded(L, 1, [&] { return CallOverload<T>(L, fs, std::index_sequence_for<decltype(f)...>{}); });
}

// ---- fields and properties ----

// Getters and setters are tail-called by the class's index functions with the object or class
// table and, for a setter, the value to write, so an error's position is that of the script code
// one frame up, and the value is argument 2.
inline constexpr int kAccessorLevel = 1;
inline constexpr int kValueAt = 2;

template <class T, class MP>
struct FieldOf;
template <class T, class V, class C>
struct FieldOf<T, V C::*> {
    using Value = V;
    using Class = C;
    static int Get(lua_State* L, V C::*const& mp) {
        return Guarded(L, kAccessorLevel, [&] {
            T* self = CheckObject<T>(L, 1);
            PushResult<const V&>(L, self->*mp);
            return 1;
        });
    }
    static int Set(lua_State* L, V C::*const& mp) {
        return Guarded(L, kAccessorLevel, [&] {
            T* self = CheckObject<T>(L, 1);
            auto v = GetArg<V>(L, kValueAt);
            self->*mp = PassArg<V>(v);
            return 0;
        });
    }
};

template <class V>
int StaticFieldGet(lua_State* L, V* const& p) {
    return Guarded(L, kAccessorLevel, [&] {
        PushResult<const V&>(L, *p);
        return 1;
    });
}

template <class V>
int StaticFieldSet(lua_State* L, V* const& p) {
    return Guarded(L, kAccessorLevel, [&] {
        auto v = GetArg<V>(L, kValueAt);
        *p = PassArg<V>(v);
        return 0;
    });
}

// A property getter, a member function of no argument or a static function of none, or a
// setter, of one: the value to write.
template <class T, class F>
int RunAccessor(lua_State* L, const F& f) {
    return Guarded(L, kAccessorLevel, [&] {
        if constexpr (Fn<F>::kMember) {
            return Invoke<T>(L, CheckObject<T>(L, 1), f, kValueAt);
        } else {
            return Invoke<T>(L, static_cast<T*>(nullptr), f, kValueAt);
        }
    });
}

// Writing a read-only member or reading a write-only one; upvalue 1 is the member's name.
int ReadOnlyThunk(lua_State* L);
int WriteOnlyThunk(lua_State* L);

template <class T, class... A>
int ConstructorThunk(lua_State* L) {
    return Guarded(L, 1, [&] {
        // The class table is argument 1 of the call.
        if (lua_gettop(L) - 1 != static_cast<int>(sizeof...(A)))
            throw common::Exception(NoMatchText(lua_tostring(L, lua_upvalueindex(1))));
        auto args = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple<ArgStore<A>...>{GetArg<A>(L, 2 + static_cast<int>(I))...};
        }
        (std::index_sequence_for<A...>{});
        std::apply(
            [&](auto&... a) {
                auto* b = NewBox<T>(L, &ClassOf<T>::info, PassArg<A>(a)...);
                b->ptr = &b->held;
            },
            args);
        return 1;
    });
}

// A script constructor that yields what `make` returns (an object the class already keeps, for one)
// instead of a new object in the box.
template <class T, auto make>
int FactoryThunk(lua_State* L) {
    return Guarded(L, 1, [&] {
        if (lua_gettop(L) - 1 != static_cast<int>(kArity<decltype(make)>))
            throw common::Exception(NoMatchText(lua_tostring(L, lua_upvalueindex(1))));
        return Invoke<T>(L, static_cast<T*>(nullptr), make, 2);
    });
}

// ---- class tables ----

// The stack slots of one class's tables while it is being registered.
struct ClassTables {
    int top;      // stack top before registration
    int methods;  // instance methods
    int getters;  // instance getters
    int setters;  // instance setters
    int cls;      // the class table: static methods
    int staticGetters;
    int staticSetters;
};

// How many entries a class's tables get, its own members and, for the instance tables, those
// copied down from its bases: the tables are made that size at once instead of growing by
// rehashing as the members arrive.
struct MemberCounts {
    int methods = 0;
    int getters = 0;
    int setters = 0;
    int statics = 0;  // static methods, in the class table
    int staticGetters = 0;
    int staticSetters = 0;
};

// Finds or creates the class table under its dotted name and the class's other tables.
ClassTables OpenClass(lua_State* L, const ClassInfo* info, const MemberCounts& sizes);
// Completes the class: constructor, the class itself and its base.
void CompleteClass(lua_State* L, const ClassTables& t, ClassInfo* info, const ClassInfo* base,
                   void* (*toBase)(void*), lua_CFunction constructor);

void SetMember(lua_State* L, int table, const char* name);  // pops the value on top
// The same, with the name a string at stack slot `key` (absolute): a member that goes into two
// tables interns its name once.
void SetMemberAt(lua_State* L, int table, int key);

}  // namespace detail

// The visitor that a class's Describe is run with.
template <class T>
class ClassBinder {
  public:
    ClassBinder(lua_State* L, const detail::ClassTables& t) : L_(L), t_(t) {}

    template <class B>
    void base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        base_ = &ClassOf<B>::info;
        toBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }

    // An instance method; several pointers are overloads, tried in this order (an overload set
    // is named through `static_cast` template arguments).
    template <auto... f>
    void method(const char* name) {
        static_assert(sizeof...(f) > 0 && (detail::Fn<decltype(f)>::kMember && ...),
                      "instance methods are member pointers");
        PushMethod<f...>(name, t_.methods);
    }

    template <auto... f>
    void staticMethod(const char* name) {
        static_assert(sizeof...(f) > 0 && (!detail::Fn<decltype(f)>::kMember && ...),
                      "static methods are function pointers");
        PushMethod<f...>(name, t_.cls);
    }

    // A data member; a const one is read-only.
    template <auto p>
    void field(const char* name) {
        using Of = detail::FieldOf<T, decltype(p)>;
        static_assert(std::is_base_of_v<typename Of::Class, T> || std::is_same_v<typename Of::Class, T>);
        const int key = PushName(name);
        lua_pushcfunction(L_, (&detail::FromConstant<p, &Of::Get>));
        detail::SetMemberAt(L_, t_.getters, key);
        if constexpr (std::is_const_v<typename Of::Value>) {
            PushReadOnly(key);
        } else {
            lua_pushcfunction(L_, (&detail::FromConstant<p, &Of::Set>));
        }
        detail::SetMemberAt(L_, t_.setters, key);
        lua_pop(L_, 1);
    }

    template <auto p>
    void staticField(const char* name) {
        using V = std::remove_pointer_t<decltype(p)>;
        const int key = PushName(name);
        lua_pushcfunction(L_, (&detail::FromConstant<p, &detail::StaticFieldGet<V>>));
        detail::SetMemberAt(L_, t_.staticGetters, key);
        if constexpr (std::is_const_v<V>) {
            PushReadOnly(key);
        } else {
            lua_pushcfunction(L_, (&detail::FromConstant<p, &detail::StaticFieldSet<V>>));
        }
        detail::SetMemberAt(L_, t_.staticSetters, key);
        lua_pop(L_, 1);
    }

    // A getter alone is read-only; nullptr as the getter makes it write-only.
    template <auto get, auto set = nullptr>
    void property(const char* name) {
        Accessors<get, set>(name, t_.getters, t_.setters);
    }

    template <auto get, auto set = nullptr>
    void staticProperty(const char* name) {
        Accessors<get, set>(name, t_.staticGetters, t_.staticSetters);
    }

    template <class... A>
    void constructor() {
        constructor_ = &detail::ConstructorThunk<T, A...>;
    }
    // The class table called as a constructor calls `make` (a static function) with the arguments.
    template <auto make>
    void factory() {
        static_assert(!detail::Fn<decltype(make)>::kMember, "a factory is a static function");
        constructor_ = &detail::FactoryThunk<T, make>;
    }

    const ClassInfo* baseClass() const { return base_; }
    void* (*toBase() const)(void*) { return toBase_; }
    lua_CFunction constructorThunk() const { return constructor_; }

  private:
    template <auto... f>
    void PushMethod(const char* name, int table) {
        if constexpr (sizeof...(f) == 1) {
            lua_pushcfunction(L_, (&detail::FromConstant<f..., &detail::RunMethod<T, decltype(f)...>>));
            detail::SetMember(L_, table, name);
        } else {
            static_assert(((detail::Fn<decltype(f)>::kMember ==
                            detail::Fn<std::tuple_element_t<0, std::tuple<decltype(f)...>>>::kMember) &&
                           ...));
            const int key = PushName(name);
            lua_pushvalue(L_, key);
            lua_pushcclosure(L_, &detail::OverloadConstant<T, f...>, 1);
            detail::SetMemberAt(L_, table, key);
            lua_pop(L_, 1);
        }
    }

    // Pushes the member's name and returns its slot.
    int PushName(const char* name) {
        lua_pushstring(L_, name);
        return lua_gettop(L_);
    }
    void PushReadOnly(int key) {
        lua_pushvalue(L_, key);
        lua_pushcclosure(L_, &detail::ReadOnlyThunk, 1);
    }
    void PushWriteOnly(int key) {
        lua_pushvalue(L_, key);
        lua_pushcclosure(L_, &detail::WriteOnlyThunk, 1);
    }

    template <auto get, auto set>
    void Accessors(const char* name, int getters, int setters) {
        using G = decltype(get);
        using S = decltype(set);
        const int key = PushName(name);
        if constexpr (std::is_null_pointer_v<G>) {
            PushWriteOnly(key);
        } else {
            static_assert(detail::kArity<G> == 0, "a getter takes no argument");
            lua_pushcfunction(L_, (&detail::FromConstant<get, &detail::RunAccessor<T, G>>));
        }
        detail::SetMemberAt(L_, getters, key);
        if constexpr (std::is_null_pointer_v<S>) {
            PushReadOnly(key);
        } else {
            static_assert(detail::kArity<S> == 1, "a setter takes the value");
            lua_pushcfunction(L_, (&detail::FromConstant<set, &detail::RunAccessor<T, S>>));
        }
        detail::SetMemberAt(L_, setters, key);
        lua_pop(L_, 1);
    }

    lua_State* L_;
    detail::ClassTables t_;
    const ClassInfo* base_ = nullptr;
    void* (*toBase_)(void*) = nullptr;
    lua_CFunction constructor_ = nullptr;
};

template <class T>
struct Surface;

namespace detail {

template <class T, class D>
void RunDescribe(D& d);

// The visitor that counts what a Describe declares, touching no script state. A base's instance
// members count as well, as the class's tables receive them too (an upper bound: a member the
// class redefines is counted twice).
class MemberCounter {
  public:
    template <class B>
    void base() {
        MemberCounter inherited;
        RunDescribe<B>(inherited);
        n.methods += inherited.n.methods;
        n.getters += inherited.n.getters;
        n.setters += inherited.n.setters;
    }
    template <auto... f>
    void method(const char*) {
        ++n.methods;
    }
    template <auto... f>
    void staticMethod(const char*) {
        ++n.statics;
    }
    template <auto p>
    void field(const char*) {
        ++n.getters, ++n.setters;
    }
    template <auto p>
    void staticField(const char*) {
        ++n.staticGetters, ++n.staticSetters;
    }
    template <auto get, auto set = nullptr>
    void property(const char*) {
        ++n.getters, ++n.setters;
    }
    template <auto get, auto set = nullptr>
    void staticProperty(const char*) {
        ++n.staticGetters, ++n.staticSetters;
    }
    template <class... A>
    void constructor() {}
    template <auto make>
    void factory() {}

    MemberCounts n;
};

template <class T, class D>
void RunDescribe(D& d) {
    if constexpr (requires { T::Describe(d); }) {
        T::Describe(d);
    } else {
        Surface<T>::Describe(d);
    }
}

}  // namespace detail

// The surface of a class that states no Describe of its own (a class of the engine that cannot
// carry one); specialise with a static Describe(D&).
template <class T>
struct Surface;

// The registration callback of a described class.
template <class T>
void Register(lua_State* L) {
    static_assert(Described<T>, "a registered class declares kScriptName and Describe");
    ClassInfo* info = &ClassOf<T>::info;
    detail::MemberCounter counter;
    detail::RunDescribe<T>(counter);
    detail::ClassTables t = detail::OpenClass(L, info, counter.n);
    ClassBinder<T> binder(L, t);
    detail::RunDescribe<T>(binder);
    detail::CompleteClass(L, t, info, binder.baseClass(), binder.toBase(), binder.constructorThunk());
    if constexpr (std::is_polymorphic_v<T>) {
        // The record is the process's, the same for every state.
        static const bool recorded = (RecordDynamicClass(typeid(T), info), true);
        (void)recorded;
    }
}

}  // namespace script
