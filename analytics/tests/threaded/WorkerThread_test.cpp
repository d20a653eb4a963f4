#include "analytics/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using Ostrel::WorkerThread;

// Destroying a worker stops it: a body in a long pause or wait wakes, and the destructor joins it.
TEST(WorkerThread, DestroyingCutsPausesAndWaitsShortAndJoins) {
    int woke = 0;
    std::optional<bool> paused;
    std::optional<bool> waited;
    {
        WorkerThread w([&](WorkerThread& self) {
            paused = self.Pause(1h);
            waited = WorkerThread::WaitUntil(1h, [] { return false; });
            ++woke;
        });
    }
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(paused, false);
    EXPECT_EQ(waited, false);
}

TEST(WorkerThread, AnErrorEndsTheBodyOnly) {
    WorkerThread w([](WorkerThread&) { throw std::runtime_error("body failed"); });
    EXPECT_TRUE(WorkerThread::WaitUntil(10s, [&] { return w.Finished(); }));
}

}  // namespace
