// The cost of the engine's frame dispatch and of handle access, each against the plain C++ that
// does the same work. Both sides run in one benchmark, in alternating rounds
// (support/Interleave.h): "ratio" is the median of the per-round ratios, "ratio_min" and
// "ratio_max" their range; each label says whether the baseline is a peer or a floor
// (support/Baseline.h). "allocs" counts the measured side's heap allocations per call.
//
// This file is built without speculative devirtualisation (CMakeLists.txt): otherwise the compiler
// turns the baselines' virtual calls into a test of the target and the inlined increment, which
// is no longer the work the frame does.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "support/Baseline.h"
#include "support/CountedAllocations.h"
#include "support/Interleave.h"

// Outside the anonymous namespace: there the compiler can prove that no class derives from
// Counter and turns the baseline's virtual calls into plain increments.
namespace enginebench {
struct Counter : engine::Behaviour {
    int ticks = 0;
    void Update() override { ++ticks; }
    void Tick() { Update(); }  // the same work, reached without the engine
};
}  // namespace enginebench

namespace {

using benchsupport::BaselineKind;
using benchsupport::DescribeBaseline;
using enginebench::Counter;

constexpr int kBehaviours = 1000;

// The measured side, counting its allocations into "allocs".
template <class F>
class Counted {
  public:
    explicit Counted(F f) : f_(std::move(f)) {}
    void operator()() {
        const long before = benchsupport::g_allocations;
        f_();
        allocations_ += benchsupport::g_allocations - before;
        ++calls_;
    }
    void Report(benchmark::State& state) const {
        state.counters["allocs"] =
            calls_ ? static_cast<double>(allocations_) / static_cast<double>(calls_) : 0;
    }

  private:
    F f_;
    long allocations_ = 0;
    long calls_ = 0;
};

template <class Measured, class Baseline>
void Compare(benchmark::State& state, std::size_t batch, Measured measured, Baseline baseline) {
    Counted<Measured> counted(std::move(measured));
    benchsupport::Interleave(state, batch, counted, baseline);
    counted.Report(state);
}

// A started world of behaviours; every tenth is a Counter when mostlyIdle, else all are.
std::vector<Counter*> MakeWorld(bool mostlyIdle = false) {
    struct Idle : engine::Behaviour {};  // no frame hook, as most UI elements
    auto clock = engine::ResetForTests();
    std::vector<Counter*> counters;
    for (int i = 0; i < kBehaviours; ++i) {
        auto go = engine::SceneObject::Create("c");
        if (!mostlyIdle || i % 10 == 0)
            counters.push_back(go->AddComponent<Counter>().Get());
        else
            go->AddComponent<Idle>();
    }
    engine::StepFrame(*clock, 0.0);  // everything started
    return counters;
}

void Frame() {
    engine::FrameLoop::Step();
    benchmark::ClobberMemory();
}

// One frame with no fixed step due (start, fixed, update and late-update passes, routines,
// destruction) against a loop of the same virtual calls over the same objects.
void BM_FrameStep(benchmark::State& state) {
    DescribeBaseline(state, BaselineKind::Peer, "a loop of the same 1,000 virtual Update calls", 2);
    auto counters = MakeWorld();
    Compare(state, 20, Frame, [&] {
        for (Counter* c : counters) c->Tick();
        benchmark::ClobberMemory();
    });
    engine::ResetForTests();
}

// A scene of as many behaviours, one in ten with an Update and the others with no frame hook,
// against a loop of the Update calls that frame makes.
void BM_FrameStepMostlyIdle(benchmark::State& state) {
    DescribeBaseline(state, BaselineKind::Peer, "the 100 virtual Update calls by hand", 2);
    auto counters = MakeWorld(true);
    Compare(state, 50, Frame, [&] {
        for (Counter* c : counters) c->Tick();
        benchmark::ClobberMemory();
    });
    engine::ResetForTests();
}

// A frame with one late-frame callback of the UI's kind (it holds a shared token, so a copy of it
// would cost a heap allocation) against the same frame without it, calling the same callback
// directly. The callback is registered for the measured side's rounds only.
void LateCallback(benchmark::State& state, bool withBehaviours, std::size_t batch) {
    DescribeBaseline(state, BaselineKind::Peer, "the same frame without the callback, calling it directly",
                     1.1);
    if (withBehaviours)
        MakeWorld();
    else
        engine::ResetForTests();
    auto token = std::make_shared<int>(0);
    const std::function<void()> callback = [token] { benchmark::DoNotOptimize(*token); };
    int id = 0;
    Compare(
        state, batch,
        [&] {
            if (!id) {
                const long before = benchsupport::g_allocations;
                id = engine::FrameLoop::AddLateFrameCallback(callback);
                benchsupport::g_allocations = before;  // the registration is not the frame's
            }
            Frame();
        },
        [&] {
            if (id) engine::FrameLoop::RemoveLateFrameCallback(std::exchange(id, 0));
            Frame();
            callback();
        });
    engine::ResetForTests();
}
void BM_FrameStepWithLateCallback(benchmark::State& state) {
    LateCallback(state, true, 20);
}
void BM_EmptyFrameWithLateCallback(benchmark::State& state) {
    LateCallback(state, false, 1000);
}

// Reading through checked handles (a dead target throws) against raw pointers to the same objects.
void BM_HandleAccess(benchmark::State& state) {
    DescribeBaseline(state, BaselineKind::Floor, "raw pointers to the same objects, no liveness test", 2);
    auto counters = MakeWorld();
    std::vector<engine::Handle<Counter>> handles(counters.begin(), counters.end());
    Compare(
        state, 100,
        [&] {
            int sum = 0;
            for (const auto& h : handles) sum += h->ticks;
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int sum = 0;
            for (Counter* c : counters) sum += c->ticks;
            benchmark::DoNotOptimize(sum);
        });
    engine::ResetForTests();
}

}  // namespace

BENCHMARK(BM_FrameStep)->Iterations(400);
BENCHMARK(BM_FrameStepMostlyIdle)->Iterations(400);
BENCHMARK(BM_FrameStepWithLateCallback)->Iterations(400);
BENCHMARK(BM_EmptyFrameWithLateCallback)->Iterations(400);
BENCHMARK(BM_HandleAccess)->Iterations(400);
BENCHMARK_MAIN();
