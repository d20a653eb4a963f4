#pragma once
// What a ratio is measured against, said the same way by every suite so that scripts/bench can
// put every ratio beside its goal in one table.
//
// A baseline is either a peer (the same work, written by hand or by another library: a ratio near
// 1 is the target) or a floor (less work than the real job, such as a memcpy of the same bytes: the
// ratio says how far above the least possible cost the job is). DescribeBaseline sets the
// benchmark's label to "peer: <what>" or "floor: <what>" and the counter "goal" to the ratio that
// must not be exceeded. Scripts under bench/ that measure outside Google Benchmark report the same
// fields (see scripts/bench).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace benchsupport {

enum class BaselineKind { Peer, Floor };

// A baseline that the ratio is shown against, with no goal set for it.
inline void DescribeBaseline(benchmark::State& state, BaselineKind kind, std::string_view what) {
    std::string label = kind == BaselineKind::Peer ? "peer: " : "floor: ";
    label += what;
    state.SetLabel(label);
}

inline void DescribeBaseline(benchmark::State& state, BaselineKind kind, std::string_view what, double goal) {
    DescribeBaseline(state, kind, what);
    state.counters["goal"] = goal;
}

}  // namespace benchsupport
