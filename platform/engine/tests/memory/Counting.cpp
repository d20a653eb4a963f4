// The program's operator new and delete, counting what they hand out (Counting.h).
#include "Counting.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace enginememory {
std::atomic<std::int64_t> g_current{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_allocations{0};
}  // namespace enginememory

namespace {
using namespace enginememory;

void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++g_allocations;
    const auto now = g_current += static_cast<std::int64_t>(malloc_usable_size(p));
    for (auto peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {
    }
    return p;
}
void Release(void* p) {
    if (!p) return;
    g_current -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
