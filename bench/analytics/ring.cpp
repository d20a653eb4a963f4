// The receive path (MsgPktManager Append then Unpack, chunk by chunk, as the receive thread feeds
// it) for a stream of heartbeat replies and of the largest replies, against a hand-written decoder
// of the same chunks into the same fields, interleaved in one benchmark. Info and verbose lines are
// below the threshold, as in the program. The heap allocations per reply of the receive path are
// counted apart, over whole streams after a first one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analytics/CommonLogging.h"
#include "analytics/Framing.h"
#include "analytics/MsgPktManager.h"
#include "analytics/Msg_Json_Resp.h"
#include "support/Baseline.h"
#include "support/CountedAllocations.h"
#include "support/Interleave.h"

namespace {

using Ostrel::ByteArray;

constexpr size_t kChunk = 1024;  // what one receive reads at most

ByteArray Packet(const ByteArray& body, uint8_t subId) {
    Ostrel::Framing::SendBuffer buf;
    const uint16_t len = Ostrel::Framing::FrameBody(body, 6, subId, buf);
    return ByteArray(buf.begin(), buf.begin() + len);
}

ByteArray OnePacket(bool largest) {
    if (!largest) return Packet(ByteArray{0x00}, 19);  // the 5-byte heartbeat reply
    // 1024 bytes: the 11-byte fixed part and a 1009-byte JSON status padded with spaces.
    std::string json = R"({"status":0})";
    json.resize(1009, ' ');
    ByteArray body(11 + json.size(), 0);
    body[9] = static_cast<uint8_t>(json.size() & 0xFF);
    body[10] = static_cast<uint8_t>(json.size() >> 8);
    std::memcpy(body.data() + 11, json.data(), json.size());
    return Packet(body, 18);
}

// About 64 KiB of packets of one kind, back to back.
ByteArray Stream(const ByteArray& packet) {
    ByteArray stream;
    while (stream.size() < 64 * 1024) stream.insert(stream.end(), packet.begin(), packet.end());
    return stream;
}

// The same fields, decoded by hand.
struct HandReply {
    uint8_t msgType = 0;
    uint16_t msgId = 0, kind = 0, sourceId = 0;
    uint8_t index = 0, count = 0;
    int16_t jsonLen = 0;
    std::array<uint8_t, 1009> json{};
    size_t jsonUsed = 0;  // bytes of json that may not be zero
};

// A decoder as one would write it for this stream: the received bytes go behind what is left of
// the last chunk, every whole packet is unmasked into its kind's reply, the rest moves to the front.
class HandDecoder {
  public:
    void Feed(const uint8_t* data, size_t n) {
        std::memcpy(pending_.data() + have_, data, n);
        have_ += n;
        size_t at = 0;
        while (have_ - at >= 4) {
            const uint8_t* p = pending_.data() + at;
            const size_t len = p[0] | (size_t{p[1] & 0x7Fu} << 8);
            HandReply* r = p[3] == 17   ? &replies_[0]
                           : p[3] == 18 ? &replies_[1]
                           : p[3] == 19 ? &replies_[2]
                                        : nullptr;
            if (len > 1024 || len < 4 || r == nullptr) {
                have_ = at = 0;
                break;
            }
            if (len > have_ - at) break;
            DecodeBody(p + 4, len - 4, *r);
            at += len;
        }
        if (at > 0) {
            std::memmove(pending_.data(), pending_.data() + at, have_ - at);
            have_ -= at;
        }
    }
    const HandReply& Reply(uint8_t subId) const { return replies_[subId - 17]; }

  private:
    static void DecodeBody(const uint8_t* b, size_t n, HandReply& r) {
        const uint8_t mask = Ostrel::Framing::BodyMask();
        uint8_t f[11] = {};
        for (size_t i = 0, k = std::min<size_t>(n, 11); i < k; ++i) f[i] = b[i] ^ mask;
        r.msgType = f[0];
        r.msgId = static_cast<uint16_t>(f[1] | f[2] << 8);
        r.kind = static_cast<uint16_t>(f[3] | f[4] << 8);
        r.sourceId = static_cast<uint16_t>(f[5] | f[6] << 8);
        r.index = f[7];
        r.count = f[8];
        r.jsonLen = static_cast<int16_t>(f[9] | f[10] << 8);
        const size_t want =
            r.jsonLen > 0 ? std::min<size_t>(static_cast<size_t>(r.jsonLen), r.json.size()) : 0;
        const size_t got = n > 11 ? std::min(want, n - 11) : 0;
        for (size_t i = 0; i < got; ++i) r.json[i] = b[11 + i] ^ mask;
        if (r.jsonUsed > got) std::memset(r.json.data() + got, 0, r.jsonUsed - got);
        r.jsonUsed = got;
    }

    std::array<uint8_t, 2 * kChunk> pending_{};
    size_t have_ = 0;
    HandReply replies_[3];
};

void FeedOurs(const ByteArray& stream) {
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    for (size_t at = 0; at < stream.size(); at += kChunk) {
        const size_t n = std::min(kChunk, stream.size() - at);
        mgr.Append(std::span(stream).subspan(at, n), static_cast<int32_t>(n));
        mgr.Unpack();
    }
}

void FeedHand(HandDecoder& hand, const ByteArray& stream) {
    for (size_t at = 0; at < stream.size(); at += kChunk)
        hand.Feed(stream.data() + at, std::min(kChunk, stream.size() - at));
}

// Both sides read the same fields from the packet.
bool SameFields(const ByteArray& packet) {
    Ostrel::MsgPacket pkt;
    pkt.Append(packet, -1);
    uint8_t idMain = 0, idSub = 0;
    std::shared_ptr<Ostrel::Object> obj;
    pkt.GetMsgInfo(idMain, idSub, obj);
    auto ours = std::dynamic_pointer_cast<Ostrel::JsonMsg::Msg_Json_Resp>(obj);
    HandDecoder hand;
    hand.Feed(packet.data(), packet.size());
    const HandReply& h = hand.Reply(packet[3]);
    return ours && ours->msgType == h.msgType && ours->msgId == h.msgId && ours->kind == h.kind &&
           ours->sourceId == h.sourceId && ours->index == h.index && ours->count == h.count &&
           ours->jsonLen == h.jsonLen && ours->json == h.json;
}

void BM_AppendUnpack(benchmark::State& state, bool largest) {
    Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::EXCEPTION);
    const ByteArray packet = OnePacket(largest);
    if (!SameFields(packet)) std::abort();
    const ByteArray stream = Stream(packet);
    const double replies = static_cast<double>(stream.size()) / static_cast<double>(packet.size());
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    mgr.ClearAll();

    FeedOurs(stream);  // the first replies of each kind make their records
    const long before = benchsupport::g_allocations;
    constexpr int kCounted = 8;
    for (int i = 0; i < kCounted; ++i) FeedOurs(stream);
    state.counters["allocs_per_reply"] =
        static_cast<double>(benchsupport::g_allocations - before) / (kCounted * replies);

    HandDecoder hand;
    benchsupport::Interleave(
        state, 20,
        [&] {
            FeedOurs(stream);
            benchmark::ClobberMemory();
        },
        [&] {
            FeedHand(hand, stream);
            benchmark::ClobberMemory();
        });
    state.counters["ns_per_reply"] = state.counters["ns_measured"] / replies;
    mgr.ClearAll();
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "a hand-written decoder of the same chunks into the same fields", 2.0);
}

BENCHMARK_CAPTURE(BM_AppendUnpack, heartbeat, false)->Name("AppendUnpack_vs_hand_decoder/heartbeat_replies");
BENCHMARK_CAPTURE(BM_AppendUnpack, largest, true)->Name("AppendUnpack_vs_hand_decoder/largest_replies");

}  // namespace

BENCHMARK_MAIN();
