// The cost of the engine's frame dispatch and of handle access, each against the plain C++
// it stands for, measured in the same run. Each measured case reports "ratio": its time per
// iteration over its baseline's.
#include <benchmark/benchmark.h>
#include <engine/Engine.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

// Every allocation of the program is counted, so that a case can report its allocations per
// iteration next to its time.
namespace {
long g_allocations = 0;  // the benchmarks run on one thread
}
// Out of line: inlined, malloc() and free() next to new and delete draw gcc's mismatch warning.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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

using enginebench::Counter;

constexpr int kBehaviours = 1000;

template <class F>
double TimedLoop(benchmark::State& state, F&& body) {
    const long allocationsBefore = g_allocations;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double total =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const long allocations = g_allocations - allocationsBefore;
    if (state.iterations() == 0) return 0;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(allocations) / iterations;
    return total / iterations;
}

std::vector<Counter*> MakeWorld(std::shared_ptr<engine::VirtualClock>& clock) {
    clock = engine::ResetForTests();
    std::vector<Counter*> all;
    for (int i = 0; i < kBehaviours; ++i)
        all.push_back(engine::SceneObject::Create("c")->AddComponent<Counter>().Get());
    engine::StepFrame(*clock, 0.0);  // everything started
    return all;
}

double g_loopNanos = 0;
double g_rawNanos = 0;

// Baseline: a loop of virtual calls over the same objects.
void BM_PlainUpdateLoop(benchmark::State& state) {
    std::shared_ptr<engine::VirtualClock> clock;
    auto all = MakeWorld(clock);
    g_loopNanos = TimedLoop(state, [&] {
        for (Counter* c : all) c->Tick();
        benchmark::ClobberMemory();
    });
    engine::ResetForTests();
}

// One frame with no fixed step due: start, fixed, update, late-update passes, routines, destruction.
void BM_FrameStep(benchmark::State& state) {
    std::shared_ptr<engine::VirtualClock> clock;
    auto all = MakeWorld(clock);
    double nanos = TimedLoop(state, [&] {
        engine::FrameLoop::Step();
        benchmark::ClobberMemory();
    });
    state.counters["ratio"] = g_loopNanos > 0 ? nanos / g_loopNanos : 0;
    engine::ResetForTests();
}

// The same frame with one late-frame callback registered, as the UI registers its rebuild: the
// callback holds a shared token, so a copy of it costs a heap allocation.
void BM_FrameStepWithLateCallback(benchmark::State& state) {
    std::shared_ptr<engine::VirtualClock> clock;
    auto all = MakeWorld(clock);
    auto token = std::make_shared<int>(0);
    engine::FrameLoop::AddLateFrameCallback([token] { benchmark::DoNotOptimize(*token); });
    double nanos = TimedLoop(state, [&] {
        engine::FrameLoop::Step();
        benchmark::ClobberMemory();
    });
    state.counters["ratio"] = g_loopNanos > 0 ? nanos / g_loopNanos : 0;
    engine::ResetForTests();
}

double g_emptyFrameNanos = 0;

// Baseline of the next case: a frame of an empty world.
void BM_EmptyFrame(benchmark::State& state) {
    engine::ResetForTests();
    g_emptyFrameNanos = TimedLoop(state, [&] {
        engine::FrameLoop::Step();
        benchmark::ClobberMemory();
    });
    engine::ResetForTests();
}

// The late-frame pass on its own: an empty world with the UI's kind of callback.
void BM_EmptyFrameWithLateCallback(benchmark::State& state) {
    engine::ResetForTests();
    auto token = std::make_shared<int>(0);
    engine::FrameLoop::AddLateFrameCallback([token] { benchmark::DoNotOptimize(*token); });
    double nanos = TimedLoop(state, [&] {
        engine::FrameLoop::Step();
        benchmark::ClobberMemory();
    });
    state.counters["ratio"] = g_emptyFrameNanos > 0 ? nanos / g_emptyFrameNanos : 0;
    engine::ResetForTests();
}

// A component with no frame hook, as most UI elements are.
struct Idle : engine::Behaviour {};

// One frame of a scene of as many behaviours, one in ten with an Update and the others with no
// frame hook; against the same baseline (a loop of kBehaviours virtual calls).
void BM_FrameStepMostlyIdle(benchmark::State& state) {
    auto clock = engine::ResetForTests();
    for (int i = 0; i < kBehaviours; ++i) {
        auto go = engine::SceneObject::Create("c");
        if (i % 10 == 0)
            go->AddComponent<Counter>();
        else
            go->AddComponent<Idle>();
    }
    engine::StepFrame(*clock, 0.0);
    double nanos = TimedLoop(state, [&] {
        engine::FrameLoop::Step();
        benchmark::ClobberMemory();
    });
    state.counters["ratio"] = g_loopNanos > 0 ? nanos / g_loopNanos : 0;
    engine::ResetForTests();
}

void BM_RawPointerAccess(benchmark::State& state) {
    std::shared_ptr<engine::VirtualClock> clock;
    auto all = MakeWorld(clock);
    g_rawNanos = TimedLoop(state, [&] {
        int sum = 0;
        for (Counter* c : all) sum += c->ticks;
        benchmark::DoNotOptimize(sum);
    });
    engine::ResetForTests();
}

void BM_HandleAccess(benchmark::State& state) {
    std::shared_ptr<engine::VirtualClock> clock;
    auto all = MakeWorld(clock);
    std::vector<engine::Handle<Counter>> handles(all.begin(), all.end());
    double nanos = TimedLoop(state, [&] {
        int sum = 0;
        for (const auto& h : handles) sum += h->ticks;  // checked: throws on a dead target
        benchmark::DoNotOptimize(sum);
    });
    state.counters["ratio"] = g_rawNanos > 0 ? nanos / g_rawNanos : 0;
    engine::ResetForTests();
}

}  // namespace

BENCHMARK(BM_PlainUpdateLoop);
BENCHMARK(BM_FrameStep);
BENCHMARK(BM_FrameStepWithLateCallback);
BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_EmptyFrameWithLateCallback);
BENCHMARK(BM_FrameStepMostlyIdle);
BENCHMARK(BM_RawPointerAccess);
BENCHMARK(BM_HandleAccess);
BENCHMARK_MAIN();
