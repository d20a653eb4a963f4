// Utf8StringToGBKBytes against ICU's own one-call conversion of the same texts, in the same run.
// Each measured case reports "ratio": its time per call over the baseline's.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "analytics/TextUtils.h"

namespace {

std::string MakeText(bool chinese, std::size_t bytes) {
    const std::string unit = chinese ? "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95" : "abcdefghijkl";
    std::string text;
    while (text.size() < bytes) text += unit;
    text.resize(bytes);  // both units are 12 bytes and 32 and 480 are multiples of 4, not of 3
    if (chinese) {
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
        while (text.size() < bytes) text += 'a';  // pad with ASCII to the exact size
    }
    return text;
}

struct Case {
    const char* name;
    bool chinese;
    std::size_t bytes;
};
constexpr Case kCases[] = {
    {"ascii_32", false, 32}, {"ascii_480", false, 480}, {"chinese_32", true, 32}, {"chinese_480", true, 480}};

// Time per call of each baseline case, measured by its own benchmark just before the measured case.
std::map<std::string, double> baselineNanos;

template <class F>
double TimedLoop(benchmark::State& state, F&& call) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) call();
    const double total =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
}

void BM_IcuConvert(benchmark::State& state, Case c) {
    const std::string text = MakeText(c.chinese, c.bytes);
    std::vector<char> out(text.size() * 4 + 8);
    baselineNanos[c.name] = TimedLoop(state, [&] {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                       text.data(), static_cast<int32_t>(text.size()), &err);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Utf8StringToGBKBytes(benchmark::State& state, Case c) {
    const std::string text = MakeText(c.chinese, c.bytes);
    std::int32_t len = 0;
    const double ours = TimedLoop(state, [&] {
        auto bytes = Ostrel::Utils::Utf8StringToGBKBytes(text, 0x7FFFFFFF, len);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    const auto baseline = baselineNanos.find(c.name);
    if (baseline != baselineNanos.end() && baseline->second > 0)
        state.counters["ratio"] = ours / baseline->second;
}

int Register() {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("icu_ucnv_convert/") + c.name).c_str(), BM_IcuConvert, c);
        benchmark::RegisterBenchmark((std::string("Utf8StringToGBKBytes/") + c.name).c_str(),
                                     BM_Utf8StringToGBKBytes, c);
    }
    return 0;
}
const int registered = Register();

}  // namespace

BENCHMARK_MAIN();
