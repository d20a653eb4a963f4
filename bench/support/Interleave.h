#pragma once
// A ratio measured fairly: the measured code and its baseline run in alternating rounds inside
// one benchmark, so both see the same machine state (frequency, cache, other load). Each round
// times `batch` calls of each side; the ratio is taken per round and its median and range are
// reported as the counters "ratio", "ratio_min" and "ratio_max", beside each side's median time
// per call ("ns_measured", "ns_baseline").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchsupport {

struct RoundStats {
    double median = 0, min = 0, max = 0;
};

inline RoundStats Summarise(std::vector<double> values) {
    RoundStats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

template <class F>
double TimeBatch(std::size_t batch, F& call) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < batch; ++i) call();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(batch);
}

// One benchmark iteration is one round of both sides; which side goes first alternates. Before
// each side's batch, untimed, its `enter` step runs (for sides that share one world and switch it
// over, such as two sets of scene objects of which only one is active at a time).
template <class Measured, class Baseline, class EnterMeasured, class EnterBaseline>
void Interleave(benchmark::State& state, std::size_t batch, Measured&& measured, Baseline&& baseline,
                EnterMeasured&& enterMeasured, EnterBaseline&& enterBaseline) {
    std::vector<double> ratios, ours, theirs;
    bool measuredFirst = true;
    auto timeMeasured = [&] {
        enterMeasured();
        return TimeBatch(batch, measured);
    };
    auto timeBaseline = [&] {
        enterBaseline();
        return TimeBatch(batch, baseline);
    };
    for (auto _ : state) {
        double m, b;
        if (measuredFirst) {
            m = timeMeasured();
            b = timeBaseline();
        } else {
            b = timeBaseline();
            m = timeMeasured();
        }
        measuredFirst = !measuredFirst;
        ours.push_back(m);
        theirs.push_back(b);
        if (b > 0) ratios.push_back(m / b);
    }
    const RoundStats r = Summarise(ratios);
    state.counters["ratio"] = r.median;
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_max"] = r.max;
    state.counters["ns_measured"] = Summarise(ours).median;
    state.counters["ns_baseline"] = Summarise(theirs).median;
}

template <class Measured, class Baseline>
void Interleave(benchmark::State& state, std::size_t batch, Measured&& measured, Baseline&& baseline) {
    Interleave(
        state, batch, measured, baseline, [] {}, [] {});
}

}  // namespace benchsupport
