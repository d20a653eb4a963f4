#pragma once
// An event of a UI control (a slider's value change, a button's click) with any number of
// listeners, called in the order they were added.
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
        listeners_.push_back({++lastId_, std::make_shared<Listener>(std::move(listener))});
        return lastId_;
    }
    bool RemoveListener(ListenerId id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->first == id) {
                listeners_.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Calls the listeners present when the call began, even if one of them adds or removes
    // listeners. An error thrown by a listener reaches the caller; later listeners are skipped.
    void Invoke(Args... args) const {
        if (listeners_.empty()) return;
        const auto calling = listeners_;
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
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> listeners_;
    ListenerId lastId_ = 0;
};

}  // namespace engine
