#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "analytics/MsgConnEvent.h"

namespace {

using Ostrel::MsgConnEvent;

// One Set lets exactly one of the waiting threads through; the others time out.
TEST(MsgConnEvent, AutoResetWakesOneWaiter) {
    MsgConnEvent::Reset();
    EXPECT_FALSE(MsgConnEvent::WaitOne(1));
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { passed += MsgConnEvent::WaitOne(300) ? 1 : 0; });
    MsgConnEvent::Set(true);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(passed.load(), 1);
    EXPECT_TRUE(MsgConnEvent::ConnectOk());
    MsgConnEvent::Set(false);
    MsgConnEvent::Reset();
    EXPECT_FALSE(MsgConnEvent::WaitOne(0));
    EXPECT_FALSE(MsgConnEvent::ConnectOk());
}

}  // namespace
