// Each byte store against a memcpy of the same width to the same positions (unaligned ones among
// them) of a message-sized array, interleaved in one benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../support/Interleave.h"
#include "common/Quarvel.h"

namespace {

constexpr std::size_t kBytes = 1024;
constexpr std::size_t kBatch = 1 << 17;

template <class T>
void BM_Store(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kBytes);
    const common::Quarvel::Bytes span(bytes);
    std::uint32_t i = 0, j = 0;
    T value{};
    auto store = [&] {
        // Positions walk the array in odd steps, so most are unaligned.
        const int p = static_cast<int>((i += 7) % (kBytes - sizeof(T)));
        common::Quarvel::MoveToBytes(span, p, value);
        benchmark::ClobberMemory();
    };
    auto copy = [&] {
        const std::size_t p = (j += 7) % (kBytes - sizeof(T));
        std::memcpy(bytes.data() + p, &value, sizeof(T));
        benchmark::ClobberMemory();
    };
    benchmark::DoNotOptimize(bytes.data());
    benchsupport::Interleave(state, kBatch, store, copy);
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
