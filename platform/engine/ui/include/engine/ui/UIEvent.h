#pragma once
// An event of a UI control (a slider's value change, a button's click) with any number of
// listeners, called in the order they were added. Copies of an event are the same event: scripts
// receive a control's event by value, and a listener they add must reach the control.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    // An empty listener is ignored (id 0).
    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        shared_->listeners.push_back({++shared_->lastId, std::make_shared<Listener>(std::move(listener))});
        return shared_->lastId;
    }
    bool RemoveListener(ListenerId id) {
        auto& listeners = shared_->listeners;
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->first == id) {
                listeners.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { shared_->listeners.clear(); }
    std::size_t listenerCount() const { return shared_->listeners.size(); }

    // Calls the listeners present when the call began, even if one of them adds or removes
    // listeners. An error thrown by a listener reaches the caller; later listeners are skipped.
    void Invoke(Args... args) const {
        if (shared_->listeners.empty()) return;
        const auto calling = shared_->listeners;
        for (const auto& entry : calling) (*entry.second)(args...);
    }

    template <class D>
    static void Describe(D& d) {
        d.template method<&UIEvent::AddListener>("AddListener");
        d.template method<&UIEvent::RemoveListener>("RemoveListener");
        d.template method<&UIEvent::RemoveAllListeners>("RemoveAllListeners");
        d.template method<&UIEvent::Invoke>("Invoke");
    }

  private:
    struct Listeners {
        std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> listeners;
        ListenerId lastId = 0;
    };
    std::shared_ptr<Listeners> shared_ = std::make_shared<Listeners>();
};

}  // namespace engine
