#include "host/Messenger.h"

#include <algorithm>

#include "common/Format.h"
#include "engine/Debug.h"
#include "host/MessengerHelper.h"

namespace Kaltrin {

// ---- EventTable ----

bool EventTable::Contains(std::string_view name) const {
    return Find(name) != nullptr;
}

Delegate* EventTable::Find(std::string_view name) {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? nullptr : &it->second;
}

const Delegate* EventTable::Find(std::string_view name) const {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? nullptr : &it->second;
}

// Adds an empty delegate when the name is new. values_ and names_ hold the same names, each once,
// which Remove and PrintEventTable rely on.
Delegate& EventTable::Entry(std::string_view name) {
    auto [it, added] = values_.try_emplace(std::string(name));
    if (added) names_.push_back(it->first);
    return it->second;
}

bool EventTable::Remove(std::string_view name) {
    if (values_.erase(std::string(name)) == 0) return false;
    names_.erase(std::find(names_.begin(), names_.end(), name));
    return true;
}

void EventTable::Clear() {
    values_.clear();
    names_.clear();
}

// ---- Messenger ----

namespace {

struct HubState {
    EventTable table;
    std::vector<std::string> permanent;
    bool created = false;
};

// Comes into being on first use, keeper object first, as the hub's static state does.
HubState& Storage() {
    static HubState state;
    return state;
}

HubState& Hub() {
    HubState& state = Storage();
    if (!state.created) {
        // Set before the keeper is made: a hook run by its creation that came back here would
        // otherwise make a second one.
        state.created = true;
        MessengerHelper::EnsureKeeper();
    }
    return state;
}

// Id 7 and the event name "7" share one entry.
std::string IdName(std::uint8_t id) {
    return std::to_string(static_cast<unsigned>(id));
}

// The type comparison dereferences the listener, as the runtime's would: an absent one fails.
const std::string& TypeOf(const Delegate& d) {
    if (d.IsNone()) throw common::NullReferenceException();
    return d.TypeName();
}

}  // namespace

// Leaves an empty entry behind for a new name, which AddListener then fills. Types are compared
// only when listeners exist, so the first listener sets the type for the event.
void Messenger::OnListenerAdding(std::string_view eventType, const Delegate& listener) {
    Delegate& d = Hub().table.Entry(eventType);
    if (!d.IsNone() && d.TypeName() != TypeOf(listener)) {
        throw ListenerException(
            common::Format("Attempting to add listener with inconsistent signature for event type {0}. "
                           "Current listeners have "
                           "type {1} and listener being added has type {2}",
                           eventType, d.TypeName(), listener.TypeName()));
    }
}

// Throws unless the event has listeners of the same type, so RemoveListener may dereference the
// entry it looks up next.
void Messenger::OnListenerRemoving(std::string_view eventType, const Delegate& listener) {
    const Delegate* d = Hub().table.Find(eventType);
    if (d == nullptr) {
        throw ListenerException(
            common::Format("Attempting to remove listener for type \"{0}\" but Messenger doesn't know about "
                           "this event type.",
                           eventType));
    }
    if (d->IsNone()) {
        throw ListenerException(common::Format(
            "Attempting to remove listener with for event type \"{0}\" but current listener is null.",
            eventType));
    }
    if (d->TypeName() != TypeOf(listener)) {
        throw ListenerException(
            common::Format("Attempting to remove listener with inconsistent signature for event type {0}. "
                           "Current listeners have "
                           "type {1} and listener being removed has type {2}",
                           eventType, d->TypeName(), listener.TypeName()));
    }
}

// Called once a listener has been taken away: the entry goes only when none are left, and later
// broadcasts of that name then return without error.
void Messenger::OnListenerRemoved(std::string_view eventType) {
    EventTable& table = Hub().table;
    const Delegate* d = table.Find(eventType);
    if (d != nullptr && d->IsNone()) table.Remove(eventType);
}

void Messenger::OnBroadcasting(std::string_view) {}

Messenger::BroadcastException Messenger::CreateBroadcastSignatureException(std::string_view eventType) {
    return BroadcastException(common::Format(
        "Broadcasting message \"{0}\" but listeners have a different signature than the broadcaster.",
        eventType));
}

void Messenger::AddListener(std::string_view eventType, const Callback& handler) {
    OnListenerAdding(eventType, handler);
    Delegate& d = Hub().table.Entry(eventType);
    // Past the check the stored value is none or a Callback.
    d = Callback::Combine(Callback::Of(d), handler);
}

void Messenger::AddListener(std::uint8_t eventID, const Callback& handler) {
    AddListener(IdName(eventID), handler);
}

void Messenger::RemoveListener(std::string_view eventType, const Callback& handler) {
    OnListenerRemoving(eventType, handler);
    Delegate& d = *Hub().table.Find(eventType);
    d = Callback::Remove(Callback::Of(d), handler);
    OnListenerRemoved(eventType);
}

void Messenger::RemoveListener(std::uint8_t eventID, const Callback& handler) {
    RemoveListener(IdName(eventID), handler);
}

namespace {

// Broadcasts running inside one another: a listener that broadcasts calls back into the hub on
// the same C stack, which is small on a phone's main thread.
int broadcastDepth = 0;

// Counts down in its destructor, so an exception from a listener also restores the depth.
struct NestedBroadcast {
    NestedBroadcast() { ++broadcastDepth; }
    ~NestedBroadcast() { --broadcastDepth; }
    NestedBroadcast(const NestedBroadcast&) = delete;
    NestedBroadcast& operator=(const NestedBroadcast&) = delete;
};

}  // namespace

// The depth is tested before it is raised: with kMaxBroadcastDepth broadcasts running, the next
// one throws and calls no listener.
void Messenger::Broadcast(std::string_view eventType, const common::Value& arg) {
    if (broadcastDepth >= kMaxBroadcastDepth) {
        throw BroadcastException(common::Format(
            "Broadcasting message \"{0}\" inside {1} broadcasts: listeners broadcast without end.", eventType,
            kMaxBroadcastDepth));
    }
    const NestedBroadcast nested;
    OnBroadcasting(eventType);
    const Delegate* d = Hub().table.Find(eventType);
    // No entry means nobody listens, which is no error; an entry holding an empty delegate, which
    // a script can store, is treated as a signature mismatch below.
    if (d == nullptr) return;
    if (d->IsNone() || d->TypeName() != Callback::kTypeName)
        throw CreateBroadcastSignatureException(eventType);
    // Listeners may change the table while they run; this broadcast calls the value taken now.
    const Callback listeners = Callback::Of(*d);
    listeners.Invoke(arg);
}

void Messenger::Broadcast(std::uint8_t eventID, const common::Value& arg) {
    Broadcast(IdName(eventID), arg);
}

// Naming an event here does not create an entry; it only spares one from Cleanup.
void Messenger::MarkAsPermanent(std::string_view eventType) {
    Hub().permanent.emplace_back(eventType);
}

void Messenger::Cleanup() {
    HubState& hub = Hub();
    // Remove changes the name list, so the names are collected before anything is dropped.
    std::vector<std::string> drop;
    for (const std::string& name : hub.table.Names()) {
        if (std::find(hub.permanent.begin(), hub.permanent.end(), name) == hub.permanent.end())
            drop.push_back(name);
    }
    for (const std::string& name : drop) hub.table.Remove(name);
}

void Messenger::PrintEventTable() {
    const HubState& hub = Hub();
    engine::Debug::Log("\t\t\t=== MESSENGER PrintEventTable ===");
    for (const std::string& name : hub.table.Names()) {
        engine::Debug::Log("\t\t\t" + name + "\t\t" + hub.table.Find(name)->ToString());
    }
    engine::Debug::Log("\n");
}

EventTable& Messenger::eventTable() {
    return Hub().table;
}
void Messenger::SetEventTable(EventTable table) {
    Hub().table = std::move(table);
}
std::vector<std::string>& Messenger::permanentMessages() {
    return Hub().permanent;
}
void Messenger::SetPermanentMessages(std::vector<std::string> names) {
    Hub().permanent = std::move(names);
}

// Goes to Storage directly, since Hub could make a new keeper. The old keeper is destroyed while
// created is still true, so a Cleanup run from its OnDisable does not make another.
void Messenger::Reset() {
    MessengerHelper::ForgetKeeper();
    HubState& hub = Storage();
    hub.table.Clear();
    hub.permanent.clear();
    hub.created = false;
}

}  // namespace Kaltrin
