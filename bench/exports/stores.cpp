// Each byte store against a memcpy of the same width to the same positions (unaligned ones among
// them) of a message-sized array, interleaved in one benchmark. The memcpy is a floor: the same
// bytes to the same places without the bounds check that refuses a store outside the array.
//
// Each side's call is a whole batch of stores, its position, array and value held in locals: a
// store costs about a nanosecond, and with one store per call the ratio measured whether the
// compiler inlined that side's call into the timing loop (a side left out of line keeps its
// position in memory, a store-to-load round trip per store), not what the store does. Both loops
// are unrolled alike, so that where the code of a loop falls (one fetch window or two) does not
// outweigh the one compare a store adds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Quarvel.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

constexpr std::size_t kBytes = 1024;
constexpr std::size_t kBatch = 1 << 17;
constexpr double kGoal = 1.1;

// A value with every byte distinct and none zero, so no store is a constant the compiler can
// shape to its liking.
template <class T>
T Value() {
    std::uint64_t bits = 0x8877665544332211u;
    T v;
    std::memcpy(&v, &bits, sizeof(T));
    return v;
}

template <class T>
void BM_Store(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kBytes);
    benchmark::DoNotOptimize(bytes.data());
    // Positions walk the array in odd steps, so most are unaligned; each side carries its walk
    // from round to round.
    std::uint32_t storeAt = 0, copyAt = 0;
    T value = Value<T>();
    benchmark::DoNotOptimize(value);
    auto stores = [&] {
        const common::Quarvel::Bytes span(bytes);
        const T v = value;
        std::uint32_t i = storeAt;
#pragma GCC unroll 8
        for (std::size_t n = 0; n < kBatch; ++n) {
            const int p = static_cast<int>((i += 7) % (kBytes - sizeof(T)));
            common::Quarvel::MoveToBytes(span, p, v);
            benchmark::ClobberMemory();
        }
        storeAt = i;
    };
    auto copies = [&] {
        std::uint8_t* const data = bytes.data();
        const T v = value;
        std::uint32_t j = copyAt;
#pragma GCC unroll 8
        for (std::size_t n = 0; n < kBatch; ++n) {
            const std::size_t p = (j += 7) % (kBytes - sizeof(T));
            std::memcpy(data + p, &v, sizeof(T));
            benchmark::ClobberMemory();
        }
        copyAt = j;
    };
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Floor, "memcpy of the same width",
                                   kGoal);
    benchsupport::Interleave(state, 1, stores, copies);
    state.counters["ns_per_store"] = state.counters["ns_measured"] / kBatch;
    state.counters["ns_per_copy"] = state.counters["ns_baseline"] / kBatch;
}

BENCHMARK(BM_Store<std::int64_t>)->Name("MoveToBytes/int64")->Iterations(200);
BENCHMARK(BM_Store<std::uint64_t>)->Name("MoveToBytes/uint64")->Iterations(200);
BENCHMARK(BM_Store<std::int32_t>)->Name("MoveToBytes/int32")->Iterations(200);
BENCHMARK(BM_Store<std::uint32_t>)->Name("MoveToBytes/uint32")->Iterations(200);
BENCHMARK(BM_Store<float>)->Name("MoveToBytes/float")->Iterations(200);
BENCHMARK(BM_Store<double>)->Name("MoveToBytes/double")->Iterations(200);
BENCHMARK(BM_Store<std::int16_t>)->Name("MoveToBytes/int16")->Iterations(200);
BENCHMARK(BM_Store<std::uint16_t>)->Name("MoveToBytes/uint16")->Iterations(200);
BENCHMARK(BM_Store<std::int8_t>)->Name("MoveToBytes/int8")->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
