/*
 * Counts the bytes a Lua state holds and, while a protected call runs, refuses growth that would
 * pass the budget; frees and shrinks go straight to the wrapped allocator.
 */
#include "Memory.h"

#include "script/Budget.h"

namespace script::detail {

MemoryGate::MemoryGate(lua_State* L) {
    base_ = lua_getallocf(L, &baseUd_);
    used_ = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
            static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    lua_setallocf(L, &MemoryGate::Alloc, this);
}

void* MemoryGate::Alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* self = static_cast<MemoryGate*>(ud);
    const std::size_t old = ptr == nullptr ? 0 : osize;
    if (nsize > old && self->calls_ > 0) {
        const std::size_t budget = MemoryBudget();
        // With a budget of 1000 and used_ at 900, growing a block from 100 to 250 would reach 1050
        // and is refused.
        if (budget != 0 && (self->used_ + (nsize - old) > budget)) return nullptr;
    }
    void* block = self->base_(self->baseUd_, ptr, osize, nsize);
    if (block != nullptr || nsize == 0) {
        // What was counted before the gate came may be freed through it.
        self->used_ = self->used_ + nsize >= old ? self->used_ + nsize - old : 0;
    }
    return block;
}

}  // namespace script::detail
