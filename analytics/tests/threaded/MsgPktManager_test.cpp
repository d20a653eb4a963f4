#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "analytics/Framing.h"
#include "analytics/MsgPktManager.h"
#include "analytics/testing/WireLogCapture.h"

namespace {

using Ostrel::ByteArray;

// The receive side appends on one thread while another unpacks: every packet arrives whole,
// whatever the chunking, and the ring ends empty.
TEST(PktManagerThreads, AppendOnOneThreadUnpackOnAnother) {
    Ostrel::testing::ScopedCapture capture;
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    mgr.ClearAll();

    Ostrel::Framing::SendBuffer buf;
    const uint16_t len = Ostrel::Framing::FrameBody(ByteArray{0x00}, 6, 19, buf);
    const ByteArray beat(buf.begin(), buf.begin() + len);
    constexpr int kPackets = 2000;  // 10000 bytes: the ring holds them all even if unpacking lags
    ByteArray stream;
    for (int i = 0; i < kPackets; ++i) stream.insert(stream.end(), beat.begin(), beat.end());

    std::atomic<bool> done{false};
    std::thread appender([&] {
        size_t at = 0;
        size_t step = 1;
        while (at < stream.size()) {
            const size_t n = std::min(step, stream.size() - at);
            mgr.Append(std::span(stream).subspan(at, n), static_cast<int32_t>(n));
            at += n;
            step = step % 7 + 1;
        }
        done = true;
    });
    std::thread unpacker([&] {
        while (!done || !mgr.IsEmpty()) {
            mgr.Unpack();
            std::this_thread::yield();
        }
    });
    appender.join();
    unpacker.join();

    EXPECT_TRUE(mgr.IsEmpty());
    EXPECT_EQ(capture.log->With("Receive| {0}").size(), static_cast<size_t>(kPackets));
    EXPECT_TRUE(capture.log->With("调用异常：").empty());
}

}  // namespace
