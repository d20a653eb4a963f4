// Bytes per second through the receive side (MsgPktManager Append then Unpack, chunk by chunk, as
// the receive thread feeds it) for a stream of heartbeat replies and of the largest replies,
// against a plain memcpy of the same chunks, interleaved in one benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "analytics/Framing.h"
#include "analytics/MsgPktManager.h"
#include "support/Interleave.h"

namespace {

using Ostrel::ByteArray;

ByteArray Packet(const ByteArray& body, uint8_t subId) {
    Ostrel::Framing::SendBuffer buf;
    const uint16_t len = Ostrel::Framing::FrameBody(body, 6, subId, buf);
    return ByteArray(buf.begin(), buf.begin() + len);
}

// About 64 KiB of packets of one kind, back to back.
ByteArray Stream(bool largest) {
    ByteArray packet;
    if (largest) {
        // 1024 bytes: the 11-byte fixed part and a 1009-byte JSON status padded with spaces.
        std::string json = R"({"status":0})";
        json.resize(1009, ' ');
        ByteArray body(11 + json.size(), 0);
        body[9] = static_cast<uint8_t>(json.size() & 0xFF);
        body[10] = static_cast<uint8_t>(json.size() >> 8);
        std::memcpy(body.data() + 11, json.data(), json.size());
        packet = Packet(body, 18);
    } else {
        packet = Packet(ByteArray{0x00}, 19);  // the 5-byte heartbeat reply
    }
    ByteArray stream;
    while (stream.size() < 64 * 1024) stream.insert(stream.end(), packet.begin(), packet.end());
    return stream;
}

void BM_AppendUnpack(benchmark::State& state, bool largest) {
    const ByteArray stream = Stream(largest);
    ByteArray ring(Ostrel::MsgPacket::RING_CAPACITY);
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    mgr.ClearAll();
    benchsupport::Interleave(
        state, 20,
        [&] {
            for (size_t at = 0; at < stream.size(); at += 1024) {
                const size_t n = std::min<size_t>(1024, stream.size() - at);
                mgr.Append(std::span(stream).subspan(at, n), static_cast<int32_t>(n));
                mgr.Unpack();
            }
        },
        [&] {
            for (size_t at = 0; at < stream.size(); at += 1024) {
                const size_t n = std::min<size_t>(1024, stream.size() - at);
                std::memcpy(ring.data(), stream.data() + at, n);
                benchmark::ClobberMemory();
            }
        });
    mgr.ClearAll();
    state.SetLabel("against a memcpy of the same chunks");
}

BENCHMARK_CAPTURE(BM_AppendUnpack, heartbeat, false)->Name("AppendUnpack_vs_memcpy/heartbeat_replies");
BENCHMARK_CAPTURE(BM_AppendUnpack, largest, true)->Name("AppendUnpack_vs_memcpy/largest_replies");

}  // namespace

BENCHMARK_MAIN();
