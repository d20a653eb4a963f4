#pragma once
// The process-wide, string-keyed event hub. Listeners are kept per event name as one combined
// `Callback`; names not marked permanent are dropped when a game scene is unloaded and whenever
// the hub's keeper object is disabled.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Errors.h"
#include "common/Value.h"
#include "host/Callback.h"

namespace Kaltrin {

// Event names to stored listener values, in the order the names were first added (the order in
// which `Cleanup` and `PrintEventTable` walk it).
class EventTable {
  public:
    bool Contains(std::string_view name) const;
    // The stored value, or null when the name has no entry.
    Delegate* Find(std::string_view name);
    const Delegate* Find(std::string_view name) const;
    // The entry of `name`, added with the value none when missing.
    Delegate& Entry(std::string_view name);
    bool Remove(std::string_view name);
    void Clear();
    std::size_t Count() const { return names_.size(); }
    // Names in table order.
    const std::vector<std::string>& Names() const { return names_; }

  private:
    std::unordered_map<std::string, Delegate> values_;
    std::vector<std::string> names_;
};

class Messenger {
  public:
    static constexpr const char* kScriptName = "Kaltrin.Messenger";

    class BroadcastException : public common::Exception {
      public:
        using common::Exception::Exception;
        const char* KindName() const noexcept override { return "BroadcastException"; }
    };
    class ListenerException : public common::Exception {
      public:
        using common::Exception::Exception;
        const char* KindName() const noexcept override { return "ListenerException"; }
    };

    static void AddListener(std::string_view eventType, const Callback& handler);
    static void AddListener(std::uint8_t eventID, const Callback& handler);
    static void RemoveListener(std::string_view eventType, const Callback& handler);
    static void RemoveListener(std::uint8_t eventID, const Callback& handler);
    // Broadcasts nest when a listener broadcasts; past kMaxBroadcastDepth nested broadcasts the
    // next one throws BroadcastException instead of calling its listeners.
    static constexpr int kMaxBroadcastDepth = 64;
    static void Broadcast(std::string_view eventType, const common::Value& arg);
    static void Broadcast(std::uint8_t eventID, const common::Value& arg);

    static void MarkAsPermanent(std::string_view eventType);
    // Drops every entry whose name is not in `permanentMessages`.
    static void Cleanup();
    static void PrintEventTable();

    static void OnListenerAdding(std::string_view eventType, const Delegate& listener);
    static void OnListenerRemoving(std::string_view eventType, const Delegate& listener);
    static void OnListenerRemoved(std::string_view eventType);
    static void OnBroadcasting(std::string_view eventType);
    static BroadcastException CreateBroadcastSignatureException(std::string_view eventType);

    // The two collections; replaceable as a whole.
    static EventTable& eventTable();
    static void SetEventTable(EventTable table);
    static std::vector<std::string>& permanentMessages();
    static void SetPermanentMessages(std::vector<std::string> names);
    // The names as a script sets them: an array table, or the hub's own view.
    struct PermanentNames {
        std::vector<std::string> names;
    };
    static void SetPermanentNames(PermanentNames names) { SetPermanentMessages(std::move(names.names)); }

    // Forgets the hub's state, its keeper object included (tests).
    static void Reset();

    template <class D>
    static void Describe(D& d) {
        using Text = std::string_view;
        d.template staticMethod<&Messenger::MarkAsPermanent>("MarkAsPermanent");
        d.template staticMethod<&Messenger::Cleanup>("Cleanup");
        d.template staticMethod<&Messenger::PrintEventTable>("PrintEventTable");
        d.template staticMethod<&Messenger::OnListenerAdding>("OnListenerAdding");
        d.template staticMethod<&Messenger::OnListenerRemoving>("OnListenerRemoving");
        d.template staticMethod<&Messenger::OnListenerRemoved>("OnListenerRemoved");
        d.template staticMethod<&Messenger::OnBroadcasting>("OnBroadcasting");
        d.template staticMethod<&Messenger::BroadcastSignatureText>("CreateBroadcastSignatureException");
        d.template staticMethod<static_cast<void (*)(Text, const Callback&)>(&Messenger::AddListener),
                                static_cast<void (*)(std::uint8_t, const Callback&)>(
                                    &Messenger::AddListener)>("AddListener");
        d.template staticMethod<static_cast<void (*)(Text, const Callback&)>(&Messenger::RemoveListener),
                                static_cast<void (*)(std::uint8_t, const Callback&)>(
                                    &Messenger::RemoveListener)>("RemoveListener");
        d.template staticMethod<static_cast<void (*)(Text, const common::Value&)>(&Messenger::Broadcast),
                                static_cast<void (*)(std::uint8_t, const common::Value&)>(
                                    &Messenger::Broadcast)>("Broadcast");
        d.template staticProperty<&Messenger::GetEventTable, &Messenger::SetEventTable>("eventTable");
        d.template staticProperty<&Messenger::GetPermanentMessages, &Messenger::SetPermanentNames>(
            "permanentMessages");
    }

    // What scripts get for the two collections: views onto the hub's own, so that a script's
    // change in place reaches the hub (see the conversions below).
    struct EventTableView {};
    struct PermanentMessagesView {};

  private:
    static BroadcastException BroadcastSignatureText(std::string_view eventType) {
        return CreateBroadcastSignatureException(eventType);
    }
    static EventTableView GetEventTable() { return {}; }
    static PermanentMessagesView GetPermanentMessages() { return {}; }
};

}  // namespace Kaltrin

namespace Kaltrin::detail {
// The views' script objects and the exception object (Messenger.cpp).
void PushEventTableView(lua_State* L);
void PushPermanentMessagesView(lua_State* L);
bool IsEventTableView(lua_State* L, int idx);
bool IsPermanentMessagesView(lua_State* L, int idx);
void PushExceptionObject(lua_State* L, const common::Exception& e);
}  // namespace Kaltrin::detail

// The hub's table in scripts: `t[name]` is the listener function (false for an entry without
// listeners, nil for no entry); writing a function, false or nil sets or removes the entry;
// `#t`, `t:ContainsKey(name)`, `t:Remove(name)`, `t:Clear()` and `t:Keys()` (names in table order)
// work as on the hub's table; an event named after one of these methods is reached with `t:Get(name)`.
template <>
struct script::Convert<Kaltrin::Messenger::EventTableView> {
    static void Push(lua_State* L, Kaltrin::Messenger::EventTableView) {
        Kaltrin::detail::PushEventTableView(L);
    }
};
// The permanent names in scripts: `t[i]` (1-based), `#t`, `t:Add(name)`, `t:Remove(name)`,
// `t:Contains(name)`, `t:Clear()`; writing `t[#t + 1]` appends.
template <>
struct script::Convert<Kaltrin::Messenger::PermanentMessagesView> {
    static void Push(lua_State* L, Kaltrin::Messenger::PermanentMessagesView) {
        Kaltrin::detail::PushPermanentMessagesView(L);
    }
};
// An exception reaches scripts as an object with its `Message`; tostring gives "Kind: message".
template <>
struct script::Convert<Kaltrin::Messenger::BroadcastException> {
    static void Push(lua_State* L, const Kaltrin::Messenger::BroadcastException& e) {
        Kaltrin::detail::PushExceptionObject(L, e);
    }
};

// Replacing a collection as a whole takes a script table of event names to listener functions
// (or the hub's own view, which keeps it as it is).
template <>
struct script::Convert<Kaltrin::EventTable> {
    static void Push(lua_State* L, const Kaltrin::EventTable& t) {
        lua_createtable(L, 0, static_cast<int>(t.Count()));
        for (const std::string& name : t.Names()) {
            lua_pushlstring(L, name.data(), name.size());
            const Kaltrin::Delegate& d = *t.Find(name);
            if (d.IsNone())
                lua_pushboolean(L, 0);
            else
                Convert<Kaltrin::Delegate>::Push(L, d);
            lua_rawset(L, -3);
        }
    }
    static Kaltrin::EventTable Get(lua_State* L, int idx) {
        Kaltrin::EventTable t;
        if (lua_isnoneornil(L, idx)) return t;
        if (Kaltrin::detail::IsEventTableView(L, idx)) return Kaltrin::Messenger::eventTable();
        luaL_checktype(L, idx, LUA_TTABLE);
        idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                // false stands for an entry without listeners
                t.Entry(lua_tostring(L, -2)) = lua_isboolean(L, -1)
                                                   ? Kaltrin::Delegate()
                                                   : Convert<Kaltrin::Callback>::Get(L, lua_gettop(L));
            }
            lua_pop(L, 1);
        }
        return t;
    }
    static bool Is(lua_State* L, int idx) {
        return lua_istable(L, idx) || lua_isnil(L, idx) || Kaltrin::detail::IsEventTableView(L, idx);
    }
};

template <>
struct script::Convert<Kaltrin::Messenger::PermanentNames> {
    static Kaltrin::Messenger::PermanentNames Get(lua_State* L, int idx) {
        if (Kaltrin::detail::IsPermanentMessagesView(L, idx))
            return {Kaltrin::Messenger::permanentMessages()};
        return {Convert<std::vector<std::string>>::Get(L, idx)};
    }
    static bool Is(lua_State* L, int idx) {
        return Kaltrin::detail::IsPermanentMessagesView(L, idx) ||
               Convert<std::vector<std::string>>::Is(L, idx);
    }
};
