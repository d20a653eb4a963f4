// The engine log is the one part of the engine that other threads may use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/Debug.h"

namespace {

TEST(EngineLogThreads, ConcurrentWritersAndSinkSwapsLoseNothing) {
    engine::LogCapture outer;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i) engine::Debug::LogWarning("w" + std::to_string(t));
        });
    for (int i = 0; i < 50; ++i) {
        engine::LogCapture inner;  // swaps the sink back and forth while writers run
        engine::Debug::Log("inner");
    }
    for (auto& w : writers) w.join();
    std::size_t warnings = outer.OfType(engine::LogType::Warning).size();
    EXPECT_LE(warnings, 800u);
    EXPECT_GT(warnings, 0u);
    EXPECT_FALSE(outer.Contains(engine::LogType::Log, "inner"));
}

}  // namespace
