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
};

}  // namespace Kaltrin
