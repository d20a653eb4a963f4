/*
 * Pins the packet layout byte by byte: a four-byte header, then a body XORed with a one-byte mask.
 * The tests frame bodies into a send buffer, read raw header bytes back into a length and two ids,
 * and mask a body twice to undo the first pass. The mask is shared static state, so the test that
 * changes it puts the default back at its end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/Framing.h"
#include "analytics/OstrelReq.h"

namespace {

using Ostrel::ByteArray;
using Ostrel::Framing;
using Ostrel::MSG_BODY_MASK;
using ::testing::ElementsAre;

TEST(Framing, HeartbeatPacketIsTheWorkedExample) {
    Ostrel::JsonMsg::HeartBeatReq beat;
    Framing::SendBuffer buf;
    // Filled with a non-zero value first, so the zero found at buf[5] must have been written by
    // Frame.
    buf.fill(0xEE);
    const uint16_t len = Framing::Frame(beat, 6, 19, buf);
    ASSERT_EQ(len, 5);
    EXPECT_THAT(std::span(buf).first(5), ElementsAre(0x05, 0x80, 0x18, 0x13, MSG_BODY_MASK));
    EXPECT_EQ(buf[5], 0);  // the rest of the send buffer is zero
}

TEST(Framing, HeaderLengthFlagAndIds) {
    Framing::SendBuffer buf;
    // No bytes: a bare header.
    EXPECT_EQ(Framing::FrameBody(std::nullopt, 6, 18, buf), 4);
    EXPECT_THAT(std::span(buf).first(4), ElementsAre(0x04, 0x80, 0x18, 0x12));
    // The largest body: a 1024-byte packet.
    const ByteArray full(1020, 0x11);
    EXPECT_EQ(Framing::FrameBody(full, 63, 17, buf), 1024);
    // 1024 is 0x0400: the low byte 0x00 goes first, then 0x04 joined with the flag 0x80 gives
    // 0x84. Main id 63 shifted left by two is 0xFC.
    EXPECT_THAT(std::span(buf).first(4), ElementsAre(0x00, 0x84, 0xFC, 0x11));
    EXPECT_EQ(buf[1023], 0x11 ^ MSG_BODY_MASK);
    // One byte more does not fit; nothing is touched.
    buf.fill(0x77);
    EXPECT_THROW(Framing::FrameBody(ByteArray(1021, 0), 6, 18, buf), common::ArgumentException);
    EXPECT_EQ(buf[0], 0x77);
}

TEST(Framing, ReadHeaderDropsFlagAndLowBits) {
    struct Case {
        std::array<uint8_t, 4> bytes;
        uint16_t length;
        uint8_t mainId;
        uint8_t subId;
    };
    // 0x1B is main id 6 shifted left by two with both low bits set; they are dropped, as is the
    // 0x80 flag.
    for (const Case& c :
         {Case{{0x05, 0x80, 0x18, 0x13}, 5, 6, 19}, Case{{0x05, 0x00, 0x18, 0x13}, 5, 6, 19},
          Case{{0x00, 0x84, 0x1B, 0x11}, 1024, 6, 17}, Case{{0xFF, 0xFF, 0xFF, 0x00}, 0x7FFF, 63, 0},
          Case{{0x01, 0x04, 0x00, 0x12}, 1025, 0, 18}}) {
        const auto h = Framing::ReadHeader(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
        EXPECT_EQ(h.length, c.length);
        EXPECT_EQ(h.mainId, c.mainId);
        EXPECT_EQ(h.subId, c.subId);
    }
}

TEST(Framing, MaskTwiceRestoresAndHostMayChangeIt) {
    ByteArray body{0x00, 0x01, 0xFF, 0x5A};
    const ByteArray original = body;
    Framing::MaskBody(body);
    EXPECT_NE(body, original);
    EXPECT_EQ(body[0], MSG_BODY_MASK);
    Framing::MaskBody(body);
    EXPECT_EQ(body, original);

    EXPECT_EQ(Framing::BodyMask(), MSG_BODY_MASK);
    Framing::SetBodyMask(0x3C);
    Framing::SendBuffer buf;
    Framing::FrameBody(ByteArray{0x00}, 6, 19, buf);
    EXPECT_EQ(buf[4], 0x3C);
    Framing::SetBodyMask(MSG_BODY_MASK);
}

}  // namespace
