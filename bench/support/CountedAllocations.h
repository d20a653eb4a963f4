#pragma once
// Counts every heap allocation of the program, so that a benchmark can report allocations per
// call next to its time. It replaces the global operator new: include it in one source of a
// benchmark program only. The benchmarks run on one thread.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchsupport {
inline long g_allocations = 0;
}

// Out of line: inlined, malloc() and free() next to new and delete draw gcc's mismatch warning.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++benchsupport::g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
