#pragma once
// The memory budget of one state (script/Budget.h): the state's allocator, wrapped to count what
// the runtime holds and to refuse growth past the budget while a script call runs.
#include <lua.hpp>

#include <cstddef>

namespace script::detail {

class MemoryGate {
  public:
    // Wraps the allocator of `L`, counting from what the state holds now. The gate must outlive
    // the state: closing it frees through the gate.
    explicit MemoryGate(lua_State* L);
    MemoryGate(const MemoryGate&) = delete;
    MemoryGate& operator=(const MemoryGate&) = delete;

    // A protected call from native code into the state begins and ends (main thread). Only within
    // one does the budget apply: the runtime then raises "not enough memory" as a script error.
    void EnterCall() { ++calls_; }
    void LeaveCall() { --calls_; }

    std::size_t Used() const { return used_; }

  private:
    static void* Alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize);

    lua_Alloc base_ = nullptr;
    void* baseUd_ = nullptr;
    std::size_t used_ = 0;
    int calls_ = 0;
};

}  // namespace script::detail
