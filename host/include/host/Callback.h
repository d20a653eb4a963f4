#pragma once
// The event hub's listener type: a callback taking one argument of any type. Several callbacks
// combine into one value that calls its members in the order they were combined; removing takes
// out the last occurrence of a member list, so members need an identity that survives copying.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Value.h"

namespace Kaltrin {

// A listener value of some callback type; empty means none. The event hub stores these so that a
// listener of another type can be told apart from a `Callback` by its type name.
class Delegate {
  public:
    // One member of a combined value.
    class Member {
      public:
        virtual ~Member() = default;
        virtual void Invoke(const common::Value& arg) const = 0;
        // Members compare equal when they stand for the same target (a native member only equals
        // itself; bridged script functions equal when they are the same function).
        virtual bool SameAs(const Member& other) const { return this == &other; }
    };
    using MemberPtr = std::shared_ptr<const Member>;

    Delegate() = default;
    Delegate(std::string typeName, std::vector<MemberPtr> members)
        : typeName_(std::move(typeName)), members_(std::move(members)) {}

    bool IsNone() const { return members_.empty(); }
    explicit operator bool() const { return !IsNone(); }
    // The short type name ("Callback"); meaningless for none.
    const std::string& TypeName() const { return typeName_; }
    const std::vector<MemberPtr>& Members() const { return members_; }
    // The runtime's default text form of a delegate: its type name; empty for none.
    std::string ToString() const { return IsNone() ? std::string() : typeName_; }

    // Equal member lists, member by member.
    friend bool operator==(const Delegate& a, const Delegate& b);

  protected:
    std::string typeName_;
    std::vector<MemberPtr> members_;
};

class Callback : public Delegate {
  public:
    static constexpr const char* kTypeName = "Callback";
    using Fn = std::function<void(const common::Value&)>;

    Callback() : Delegate(kTypeName, {}) {}
    Callback(std::nullptr_t) : Callback() {}
    // A native callback with an identity of its own; copies of the result share it.
    Callback(Fn fn);
    template <class F>
    requires(std::is_invocable_v<F&, const common::Value&> && !std::is_same_v<std::decay_t<F>, Fn> &&
             !std::is_base_of_v<Delegate, std::decay_t<F>> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t>) Callback(F fn)
        : Callback(Fn(std::move(fn))) {}
    explicit Callback(MemberPtr member);
    // The members of a stored listener value, taken as a Callback.
    static Callback Of(const Delegate& d) { return Callback(d.Members()); }

    // Calls every member in order; an error raised by a member propagates and the rest are skipped.
    // A caller whose value may be replaced by a member (the hub's table) calls a copy.
    void Invoke(const common::Value& arg) const;
    void operator()(const common::Value& arg) const { Invoke(arg); }

    // `a`'s members followed by `b`'s.
    static Callback Combine(const Callback& a, const Callback& b);
    // `source` without the last occurrence of `value`'s member list; unchanged when it does not occur.
    static Callback Remove(const Callback& source, const Callback& value);

  private:
    explicit Callback(std::vector<MemberPtr> members) : Delegate(kTypeName, std::move(members)) {}
};

}  // namespace Kaltrin

// ---- in scripts: a script function stands for a Callback; members of one function compare equal ----

#include "script/Bridge.h"
#include "script/Value.h"

namespace Kaltrin {

// A script function as a member of a Callback. Its error propagates to the caller, as any
// listener's does.
class ScriptCallbackMember final : public Delegate::Member {
  public:
    explicit ScriptCallbackMember(script::Function fn) : fn_(std::move(fn)) {}
    void Invoke(const common::Value& arg) const override { fn_.Call(arg); }
    bool SameAs(const Member& other) const override {
        const auto* o = dynamic_cast<const ScriptCallbackMember*>(&other);
        return o != nullptr && o->fn_ == fn_;
    }
    const script::Function& function() const { return fn_; }

  private:
    script::Function fn_;
};

}  // namespace Kaltrin

template <>
struct script::Convert<Kaltrin::Callback> {
    static void Push(lua_State* L, const Kaltrin::Callback& cb) {
        const auto& members = cb.Members();
        if (members.empty()) {
            lua_pushnil(L);
            return;
        }
        if (members.size() == 1) {
            if (const auto* s = dynamic_cast<const Kaltrin::ScriptCallbackMember*>(members[0].get())) {
                s->function().Push(L);
                return;
            }
        }
        Convert<std::function<void(const common::Value&)>>::Push(
            L, std::function<void(const common::Value&)>([cb](const common::Value& v) { cb.Invoke(v); }));
    }
    static Kaltrin::Callback Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return Kaltrin::Callback();
        luaL_checktype(L, idx, LUA_TFUNCTION);
        return Kaltrin::Callback(
            std::make_shared<Kaltrin::ScriptCallbackMember>(Function::FromStack(L, idx)));
    }
    static bool Is(lua_State* L, int idx) { return lua_isfunction(L, idx) || lua_isnil(L, idx); }
};

// The hooks take any listener value; from scripts that is a Callback.
template <>
struct script::Convert<Kaltrin::Delegate> {
    static void Push(lua_State* L, const Kaltrin::Delegate& d) {
        Convert<Kaltrin::Callback>::Push(L, Kaltrin::Callback::Of(d));
    }
    static Kaltrin::Delegate Get(lua_State* L, int idx) { return Convert<Kaltrin::Callback>::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return Convert<Kaltrin::Callback>::Is(L, idx); }
};
