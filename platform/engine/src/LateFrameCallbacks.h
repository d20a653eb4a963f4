#pragma once
// The late-frame callbacks of the frame loop.
#include <functional>
#include <vector>

namespace engine::detail {

// The pass runs those registered when it began, each once, even one removed meanwhile; it never
// copies the list: removals during the pass only mark an entry (dropped once the pass ends),
// additions wait in added_ until then.
class LateFrameCallbacks {
  public:
    int Add(std::function<void()> f);
    void Remove(int id);
    void Clear();
    // A throwing callback is logged; the others still run.
    void Run();

  private:
    struct Entry {
        int id = 0;
        std::function<void()> f;
        bool removed = false;
    };
    std::vector<Entry> list_;
    std::vector<Entry> added_;
    int depth_ = 0;  // > 0 while the pass runs
    bool removed_ = false;
    int nextId_ = 0;
};

}  // namespace engine::detail
