#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/Framing.h"
#include "analytics/MsgPacket.h"
#include "analytics/MsgPktManager.h"
#include "analytics/MsgRingQueue.h"
#include "analytics/Msg_Json_Resp.h"
#include "analytics/testing/WireLogCapture.h"

namespace {

using Ostrel::ByteArray;
using Ostrel::MsgPacket;
using Ostrel::MsgRingQueue;
using Result = MsgPacket::MsgInfoResult;
using ::testing::ElementsAre;

// A reply packet as the server frames it: header, masked reply body with the JSON text.
ByteArray Reply(uint8_t subId, std::string_view json, uint8_t mainId = 6) {
    ByteArray body{0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(json.size() & 0xFF),
                   static_cast<uint8_t>(json.size() >> 8)};
    body.insert(body.end(), json.begin(), json.end());
    Ostrel::Framing::SendBuffer buf;
    const uint16_t len = Ostrel::Framing::FrameBody(body, mainId, subId, buf);
    return ByteArray(buf.begin(), buf.begin() + len);
}
ByteArray HeartbeatReply() {  // a 5-byte reply: header and one body byte
    Ostrel::Framing::SendBuffer buf;
    const uint16_t len = Ostrel::Framing::FrameBody(ByteArray{0x00}, 6, 19, buf);
    return ByteArray(buf.begin(), buf.begin() + len);
}
// Joins packets into one chunk, the way several replies can arrive in a single read.
ByteArray Cat(std::initializer_list<ByteArray> parts) {
    ByteArray all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(RingQueue, EnqueueDequeueAndWrap) {
    MsgRingQueue ring(8);
    const ByteArray six{1, 2, 3, 4, 5, 6};
    // A count of -1 stands for the whole span.
    ring.Enqueue(six, -1);
    EXPECT_EQ(ring.UsedSize(), 6);
    // With true as its second argument Dequeue only peeks: the start index stays at 0 and the next
    // call returns the same bytes.
    EXPECT_THAT(ring.Dequeue(4, true), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(ring.IdxStart(), 0);
    EXPECT_THAT(ring.Dequeue(4, false), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(ring.IdxStart(), 4);
    // Stored across the end of storage and read back in order.
    const ByteArray five{7, 8, 9, 10, 11};
    // The end index is 6, so the five bytes go to slots 6, 7, 0, 1 and 2 and the end becomes 3.
    // Together with the two bytes left over, 7 are in use.
    ring.Enqueue(five, 5);
    EXPECT_EQ(ring.IdxEnd(), 3);
    EXPECT_EQ(ring.UsedSize(), 7);
    EXPECT_EQ(ring[ring.IdxStart() + 3], 8);
    EXPECT_THAT(ring.Dequeue(7, false), ElementsAre(5, 6, 7, 8, 9, 10, 11));
    EXPECT_EQ(ring.UsedSize(), 0);
    EXPECT_EQ(ring.ToString(), "[MsgRingQueue] Capacity:8, IdxStart:3, IdxEnd:3, UsedSize:0");
}

TEST(RingQueue, ChunksThatDoNotFitAreDroppedWholeAndAFullRingIsFull) {
    MsgRingQueue ring(8);
    ring.Enqueue(ByteArray{1, 2, 3}, 3);
    ring.Enqueue(ByteArray(6, 9), 6);  // more than the free space
    EXPECT_EQ(ring.UsedSize(), 3);
    EXPECT_EQ(ring.IdxEnd(), 3);
    ring.Enqueue(ByteArray{}, 4);  // empty chunk
    EXPECT_EQ(ring.UsedSize(), 3);
    // Exactly the free space: the ring is full, not empty, and keeps every byte.
    ring.Enqueue(ByteArray{4, 5, 6, 7, 8}, 5);
    // Both indices are back at 0, just as in an empty ring; only the stored byte count tells full
    // from empty.
    EXPECT_EQ(ring.IdxStart(), ring.IdxEnd());
    EXPECT_EQ(ring.UsedSize(), 8);
    EXPECT_EQ(ring.AvailableSize(), 0);
    ring.Enqueue(ByteArray{1}, 1);
    EXPECT_EQ(ring.UsedSize(), 8);
    EXPECT_THAT(ring.Dequeue(8, false), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(ring.UsedSize(), 0);

    // A count larger than the span is refused instead of reading past the end of the caller's
    // data.
    EXPECT_THROW(ring.Enqueue(ByteArray{1, 2}, 3), common::ArgumentOutOfRangeException);
    EXPECT_THROW(ring[-1], common::IndexOutOfRangeException);
    EXPECT_THROW(MsgRingQueue(0), common::ArgumentOutOfRangeException);
}

TEST(RingQueue, MoveIndices) {
    MsgRingQueue ring(8);
    ring.MoveIndexEnd(3);
    EXPECT_EQ(ring.IdxEnd(), 3);
    EXPECT_EQ(ring.UsedSize(), 3);
    // Moving the start back by one from 0 wraps to slot 7 and adds a byte to the used count.
    // Moving it on by 12 gives 7 + 12 = 19, which is slot 3 modulo 8.
    ring.MoveIndexStart(-1);
    EXPECT_EQ(ring.IdxStart(), 7);
    EXPECT_EQ(ring.UsedSize(), 4);
    ring.MoveIndexStart(12);
    EXPECT_EQ(ring.IdxStart(), 3);
    ring.Clear();
    EXPECT_EQ(ring.IdxStart() + ring.IdxEnd() + ring.UsedSize(), 0);
}

class Reassembly : public ::testing::Test {
  protected:
    Ostrel::testing::ScopedCapture capture;
    MsgPacket pkt;
    uint8_t idMain = 0, idSub = 0;
    std::shared_ptr<Ostrel::Object> obj;
};

TEST_F(Reassembly, HeartbeatReplySplitAcrossChunks) {
    const ByteArray reply = HeartbeatReply();
    pkt.Append(reply, 3);
    // Three bytes are less than a header, so the packet cannot be judged yet. They must stay
    // queued, or the two that follow would be read as the start of a new packet.
    EXPECT_EQ(pkt.Unpack(), MsgPacket::MSG_PKT_NOT_ENOUGH);
    EXPECT_EQ(pkt.realLen(), 3);
    pkt.Append(std::span(reply).subspan(3), 2);
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Normal);
    EXPECT_EQ(idMain, 6);
    EXPECT_EQ(idSub, 19);
    EXPECT_TRUE(std::dynamic_pointer_cast<Ostrel::JsonMsg::Resp_HeartBeart>(obj));
    EXPECT_EQ(pkt.realLen(), 0);
}

TEST_F(Reassembly, ReplyClassBySubIdAndLogLines) {
    struct Case {
        uint8_t sub;
        const Ostrel::TypeInfo& type;
    };
    for (const Case& c : {Case{17, Ostrel::JsonMsg::Resp_BRLaunch::StaticType()},
                          Case{18, Ostrel::JsonMsg::Resp_BRButton::StaticType()},
                          Case{19, Ostrel::JsonMsg::Resp_HeartBeart::StaticType()}}) {
        pkt.Append(Reply(c.sub, R"({"status":3})"), -1);
        EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Normal);
        ASSERT_TRUE(obj);
        // Compares addresses: each class has one static type object, so equal addresses mean
        // exactly this class and not a derived one.
        EXPECT_EQ(&obj->GetType(), &c.type);
    }
    auto ids = capture.log->With("mainID:{0},idSub:{1}");
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].op, "Info");  // verbose reaches the host as info
    EXPECT_THAT(ids[1].args, ElementsAre("6", "18"));
    auto received = capture.log->With("Receive| {0}");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_THAT(received[0].args, ElementsAre("Ostrel.JsonMsg.Resp_Json status:3"));

    // JSON that cannot be read logs its status as nothing.
    pkt.Append(Reply(18, "not json"), -1);
    // Unreadable JSON does not make the packet invalid: it is taken and counted, and only the
    // logged status is missing.
    EXPECT_EQ(pkt.Unpack(), 1);
    received = capture.log->With("Receive| {0}");
    ASSERT_EQ(received.size(), 4u);
    EXPECT_THAT(received[3].args, ElementsAre("<nil>"));
}

// Below the verbose threshold a reply is neither parsed nor described: unreadable JSON costs
// nothing and reports nothing.
TEST_F(Reassembly, NothingParsedForAFilteredLevel) {
    // Installs the same capture again with a higher threshold. A failed parse is logged as an
    // exception, so an empty log shows that the text was not parsed at all.
    Ostrel::Common::SetLogger(capture.log, Ostrel::EM_LOG_LEVEL::EXCEPTION);
    pkt.Append(Reply(18, "not json"), -1);
    EXPECT_EQ(pkt.Unpack(), 1);
    EXPECT_TRUE(capture.log->Calls().empty());
}

TEST_F(Reassembly, SeveralPacketsInOneChunk) {
    const ByteArray two = Cat({Reply(17, R"({"status":1})"), HeartbeatReply()});
    pkt.Append(two, -1);
    // TooMany still delivers the first packet; it means that bytes remain after it. The second
    // call takes the last packet and returns Normal.
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::TooMany);
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Normal);
    pkt.Append(two, -1);
    EXPECT_EQ(pkt.Unpack(), 2);
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Empty);
    EXPECT_EQ(obj, nullptr);

    // A whole packet and the start of the next: the first is taken, the two bytes stay.
    const ByteArray next = HeartbeatReply();
    pkt.Append(Cat({Reply(18, "{}"), ByteArray(next.begin(), next.begin() + 2)}), -1);
    // The code for an incomplete packet replaces the count, so the caller does not learn from it
    // that one packet was taken before.
    EXPECT_EQ(pkt.Unpack(), MsgPacket::MSG_PKT_NOT_ENOUGH);
    EXPECT_EQ(pkt.realLen(), 2);
    pkt.Append(std::span(next).subspan(2), -1);
    EXPECT_EQ(pkt.Unpack(), 1);
}

TEST_F(Reassembly, UnacceptablePacketsClearTheWholeRing) {
    // Unknown sub id before a valid packet: both go.
    pkt.Append(Cat({Reply(20, "{}"), HeartbeatReply()}), -1);
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Empty);
    // The ids are filled in even for a packet that is refused, so the caller can still see which
    // sub id it was.
    EXPECT_EQ(idSub, 20);
    EXPECT_EQ(pkt.Unpack(), 0);
    EXPECT_EQ(pkt.realLen(), 0);

    // Lengths above 1024 or below the header's 4 bytes, even with that many bytes queued.
    for (uint16_t length : {1025, 0x7FFF, 0, 1, 3}) {
        ByteArray junk(1100, 0);
        junk[0] = static_cast<uint8_t>(length & 0xFF);
        junk[1] = static_cast<uint8_t>(0x80 | (length >> 8));
        junk[3] = 19;
        pkt.Append(junk, -1);
        EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Empty) << length;
        // GetMsgInfo reports the bad length but leaves the ring as it is; the discard happens in
        // Unpack.
        EXPECT_EQ(pkt.realLen(), 1100);
        EXPECT_EQ(pkt.Unpack(), 0) << length;
        EXPECT_EQ(pkt.realLen(), 0);
    }
    // After the discard, reassembly starts afresh.
    pkt.Append(HeartbeatReply(), -1);
    EXPECT_EQ(pkt.Unpack(), 1);
}

TEST_F(Reassembly, PacketStraddlingTheWrapAndBareHeader) {
    // Advance the ring close to its end with whole packets of 1000 bytes.
    const ByteArray big = Reply(18, std::string(989, 'x'));
    ASSERT_EQ(big.size(), 1004u);
    // Each packet has 4 + 11 + 989 = 1004 bytes and is taken before the next arrives, so the ring
    // never fills. After twelve, both indices are at 12048, 240 bytes before the end of the
    // 12288-byte storage.
    for (int i = 0; i < 12; ++i) {
        pkt.Append(big, -1);
        ASSERT_EQ(pkt.Unpack(), 1);
    }
    ASSERT_EQ(pkt.GetBufInfo(), "[MsgRingQueue] Capacity:12288, IdxStart:12048, IdxEnd:12048, UsedSize:0");
    // This reply runs from 12048 across the end of storage; JSON whitespace pads it.
    const ByteArray reply = Reply(17, R"({"status":7})" + std::string(300, ' '));
    // The reply has 4 + 11 + 12 + 300 = 327 bytes: 240 fit before the end and 87 go to the front.
    // The break falls among the spaces, and any other bytes read there would make the JSON
    // unreadable.
    pkt.Append(reply, -1);
    EXPECT_EQ(pkt.Unpack(), 1);
    auto received = capture.log->With("Receive| {0}");
    EXPECT_THAT(received.back().args, ElementsAre("Ostrel.JsonMsg.Resp_Json status:7"));

    // A packet of length 4 has no body; its reply decodes as zeros.
    pkt.Append(ByteArray{0x04, 0x80, 0x18, 0x13}, -1);
    EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Normal);
    auto beat = std::dynamic_pointer_cast<Ostrel::JsonMsg::Resp_HeartBeart>(obj);
    ASSERT_TRUE(beat);
    EXPECT_EQ(beat->jsonLen, 0);
    // Both indices come to 12048 + 327 + 4 - 12288 = 91.
    EXPECT_EQ(pkt.ToString(), "MsgPacket: IdxStart=" + std::to_string(12 * 1004 + reply.size() + 4 - 12288) +
                                  ", IdxEnd=" + std::to_string(12 * 1004 + reply.size() + 4 - 12288) +
                                  ", realLen=0");
}

// Every reply reads as if decoded into a fresh record: nothing of an earlier, longer reply of the
// same kind shows through a shorter one, and a record that the caller keeps is never written again.
TEST_F(Reassembly, ShorterReplyAfterALongerOneReadsZerosAtItsEnd) {
    using Ostrel::JsonMsg::Resp_BRButton;
    auto framed = [](ByteArray body) {
        Ostrel::Framing::SendBuffer buf;
        const uint16_t len = Ostrel::Framing::FrameBody(body, 6, 18, buf);
        return ByteArray(buf.begin(), buf.begin() + len);
    };
    const std::string longJson = R"({"status":1,"pad":")" + std::string(600, 'x') + R"("})";
    ByteArray full{9,
                   1,
                   2,
                   3,
                   4,
                   5,
                   6,
                   7,
                   8,
                   static_cast<uint8_t>(longJson.size() & 0xFF),
                   static_cast<uint8_t>(longJson.size() >> 8)};
    full.insert(full.end(), longJson.begin(), longJson.end());
    pkt.Append(Cat({framed(full), framed(full)}), -1);
    EXPECT_EQ(pkt.Unpack(), 2);

    struct Case {
        const char* name;
        ByteArray body;
        int16_t jsonLen;
        const char* status;  // the logged status
    };
    const Case cases[] = {
        {"short JSON", Reply(18, R"({"status":2})"), 12, "Ostrel.JsonMsg.Resp_Json status:2"},
        {"one body byte", framed(ByteArray{9}), 0, "<nil>"},
        {"no body", framed(ByteArray{}), 0, "<nil>"},
        {"JSON longer than the body", framed(ByteArray{0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, '{', '}'}), 200,
         "Ostrel.JsonMsg.Resp_Json status:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteArray& packet = c.body;
        pkt.Append(packet, -1);
        EXPECT_EQ(pkt.GetMsgInfo(idMain, idSub, obj), Result::Normal);
        auto reply = std::dynamic_pointer_cast<Resp_BRButton>(obj);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->jsonLen, c.jsonLen);
        const size_t bodyLen = packet.size() - 4;
        if (bodyLen < 11) {
            EXPECT_EQ(reply->msgType, bodyLen > 0 ? 9 : 0);
            EXPECT_EQ(reply->msgId + reply->kind + reply->sourceId + reply->index + reply->count, 0);
        }
        const size_t jsonBytes =
            c.jsonLen > 0 && bodyLen > 11 ? std::min<size_t>(c.jsonLen, bodyLen - 11) : 0;
        for (size_t i = jsonBytes; i < reply->json.size(); ++i) ASSERT_EQ(reply->json[i], 0) << i;
        for (size_t i = bodyLen; i < reply->RawBuffer().size(); ++i) ASSERT_EQ(reply->RawBuffer()[i], 0) << i;
        EXPECT_THAT(capture.log->With("Receive| {0}").back().args, ElementsAre(c.status));
    }

    // A record that the caller keeps is not the one the next reply goes into.
    std::shared_ptr<Ostrel::Object> kept = obj;
    pkt.Append(Cat({framed(full), Reply(18, "{}")}), -1);
    EXPECT_EQ(pkt.Unpack(), 2);
    auto keptReply = std::dynamic_pointer_cast<Resp_BRButton>(kept);
    EXPECT_EQ(keptReply->jsonLen, 200);
    EXPECT_EQ(keptReply->json[0], '{');
    EXPECT_EQ(keptReply->json[2], 0);
    EXPECT_EQ(keptReply->msgType, 0);
}

TEST(ReplyStatus, ParseReadsTheTextBeforeTheFirstNul) {
    Ostrel::testing::ScopedCapture capture;
    const std::string text = std::string(R"({"status":5})") + '\0' + "garbage";
    const ByteArray bytes(text.begin(), text.end());
    auto status = MsgPacket::Parse<Ostrel::JsonMsg::Resp_Json>(bytes);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 5);
    EXPECT_EQ(MsgPacket::Parse<Ostrel::JsonMsg::Resp_Json>(ByteArray(1009, 0)), nullptr);
    EXPECT_EQ(capture.log->Calls().size(), 1u);  // the JSON reader's failure, logged once
}

TEST(PktManager, AppendUnpackAndLogs) {
    Ostrel::testing::ScopedCapture capture;
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    EXPECT_EQ(&mgr, &Ostrel::MsgPktManager::Singleton());
    mgr.ClearAll();
    mgr.Unpack();
    EXPECT_EQ(capture.log->With("队列为空").size(), 1u);
    EXPECT_EQ(capture.log->With("队列为空")[0].op, "Info");

    const ByteArray reply = HeartbeatReply();
    mgr.Append(reply, 2);
    EXPECT_FALSE(mgr.IsEmpty());
    mgr.Unpack();
    EXPECT_EQ(mgr.msgPkt().realLen(), 2);  // an incomplete packet survives across chunks
    mgr.Append(std::span(reply).subspan(2), 3);
    mgr.Unpack();
    EXPECT_TRUE(mgr.IsEmpty());
    EXPECT_EQ(capture.log->With("Receive| {0}").size(), 1u);
    EXPECT_TRUE(capture.log->With("调用异常：").empty());
}

// A host logger that fails on Info, which is where verbose lines go.
class FailingInfoLogger : public Ostrel::testing::CaptureLogger {
  public:
    using CaptureLogger::Info;
    void Info(std::string_view, Args) override {
        throw common::InvalidOperationException("host logger down");
    }
};

TEST(PktManager, ErrorsInsideUnpackAreLoggedAndTheRingKeepsItsBytes) {
    auto host = std::make_shared<FailingInfoLogger>();
    Ostrel::Common::SetLogger(host, Ostrel::EM_LOG_LEVEL::VERBOSE);
    auto& mgr = Ostrel::MsgPktManager::Singleton();
    mgr.ClearAll();
    const ByteArray reply = HeartbeatReply();
    mgr.Append(reply, -1);
    // The verbose line written during unpacking reaches Info, which throws. The manager catches
    // this and logs it through Error, which still works in this logger.
    EXPECT_NO_THROW(mgr.Unpack());
    // Removed before the assertions, so that a failing ASSERT cannot leave the throwing logger
    // installed for later tests. The local pointer keeps its recorded calls readable.
    Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::ERROR);
    auto errors = host->With("调用异常：InvalidOperationException: host logger down");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].op, "Error");
    EXPECT_EQ(mgr.msgPkt().realLen(), 5);  // failed before the packet was taken
    // The five bytes are still queued in the singleton and would otherwise be there for the next
    // user.
    mgr.ClearAll();
}

}  // namespace
