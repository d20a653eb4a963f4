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
        d.template staticProperty<&Messenger::GetPermanentMessages, &Messenger::SetPermanentMessages>(
            "permanentMessages");
    }

  private:
    // Scripts receive the exception's message text.
    static std::string BroadcastSignatureText(std::string_view eventType) {
        return CreateBroadcastSignatureException(eventType).what();
    }
    static EventTable GetEventTable() { return eventTable(); }
    static std::vector<std::string> GetPermanentMessages() { return permanentMessages(); }
};

}  // namespace Kaltrin

// In scripts the table is a script table of event names to listener functions.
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
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx) || lua_isnil(L, idx); }
};
