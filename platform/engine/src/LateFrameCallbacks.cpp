/*
 * Keeps the late-frame callbacks and lets them add, remove or clear callbacks while Run is calling
 * them, by putting changes to list_ off until the outermost pass ends.
 */
#include "LateFrameCallbacks.h"

#include "engine/Debug.h"

namespace engine::detail {

int LateFrameCallbacks::Add(std::function<void()> f) {
    // While the pass runs, list_ must not grow: that could move the running callback.
    auto& list = depth_ > 0 ? added_ : list_;
    list.push_back({++nextId_, std::move(f), false});
    return nextId_;
}

void LateFrameCallbacks::Remove(int id) {
    // No pass walks added_, so a callback still waiting there can be dropped at once and will not
    // run.
    std::erase_if(added_, [id](const auto& e) { return e.id == id; });
    if (depth_ == 0) {
        std::erase_if(list_, [id](const auto& e) { return e.id == id; });
        return;
    }
    for (auto& e : list_)
        if (e.id == id) e.removed = removed_ = true;
}

void LateFrameCallbacks::Clear() {
    added_.clear();
    if (depth_ == 0) {
        list_.clear();
        return;
    }
    for (auto& e : list_) e.removed = removed_ = true;
}

void LateFrameCallbacks::Run() {
    ++depth_;
    const std::size_t n = list_.size();
    for (std::size_t i = 0; i < n; ++i) LogWhatItThrows("a late-frame callback", [&] { list_[i].f(); });
    // A callback may start another pass. The inner one must leave the list alone, since the outer
    // one still indexes into it.
    if (--depth_ > 0) return;
    if (removed_) {
        std::erase_if(list_, [](const auto& e) { return e.removed; });
        removed_ = false;
    }
    if (!added_.empty()) {
        for (auto& e : added_) list_.push_back(std::move(e));
        added_.clear();
    }
}

}  // namespace engine::detail
