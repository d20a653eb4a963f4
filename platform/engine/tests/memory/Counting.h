#pragma once
// What this program's replaced operator new has handed out (Counting.cpp).
#include <atomic>
#include <cstdint>

namespace enginememory {
extern std::atomic<std::int64_t> g_current;      // bytes held now
extern std::atomic<std::int64_t> g_peak;         // the most held at once (tests may lower it)
extern std::atomic<std::int64_t> g_allocations;  // how many allocations so far
}  // namespace enginememory
