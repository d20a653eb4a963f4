#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analytics/CONSTANT.h"
#include "analytics/Msg_Json_Resp.h"
#include "analytics/OstrelReq.h"
#include "analytics/testing/WireLogCapture.h"

namespace {

using namespace Ostrel::JsonMsg;
using Ostrel::ByteArray;
using ::testing::ElementsAre;

// Reads low byte first and does not check the range, so at + 1 must lie inside the array.
uint16_t U16(const ByteArray& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
int32_t I32(const ByteArray& b, size_t at) {
    // The top byte is widened to unsigned before the shift, since shifting it as an int could run
    // into the sign bit. The final cast turns FE FF FF FF back into -2.
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24));
}

// Here n counts copies of the unit, not bytes: 33 copies of a three-byte character make 99 bytes.
std::string Repeat(std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

TEST(Records, EmptyTextsGiveTheTwentyFourByteBody) {
    OstrelReq req("", "", 0x0102, "", "", -2, 3, "", "", "");
    auto body = req.Pack();
    ASSERT_TRUE(body);
    // Seven texts cost two length bytes apiece, and the channel, uid and platform add 2 + 4 + 4,
    // which makes 24. The channel 0x0102 appears as 02 01.
    EXPECT_THAT(*body, ElementsAre(0, 0, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0,
                                   0,                                     // id, channel, uid, platform
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));  // six empty texts
}

TEST(Records, BodyFollowsTheWireOrder) {
    OstrelReq req("1001", "MAC", 7, "Model", "OS", 42, 1, "1.2.3.4", "v9", "x");
    const ByteArray body = *req.Pack();
    size_t at = 0;
    // Checks one text and moves at past it. A failed ASSERT leaves just this lambda and not the
    // test, so at then stays put and later checks are likely to fail as well.
    auto text = [&](std::string_view expected) {
        ASSERT_EQ(U16(body, at), expected.size());
        EXPECT_EQ(std::string(body.begin() + static_cast<long>(at) + 2,
                              body.begin() + static_cast<long>(at + 2 + expected.size())),
                  expected);
        at += 2 + expected.size();
    };
    text("1001");
    EXPECT_EQ(U16(body, at), 7);
    EXPECT_EQ(I32(body, at + 2), 42);
    EXPECT_EQ(I32(body, at + 6), 1);
    // Steps over the fixed-width fields: 2 + 4 + 4 bytes.
    at += 10;
    text("MAC");
    text("Model");
    text("OS");
    // On the wire the version precedes the ip, although the constructor takes them the other way
    // round.
    text("v9");
    text("1.2.3.4");
    text("x");
    EXPECT_EQ(at, body.size());
    EXPECT_EQ(body.size(), 24u + 4 + 3 + 5 + 2 + 2 + 7 + 1);
    // The kept launch record is packed again with identical bytes.
    EXPECT_EQ(req.Pack(), body);
    LaunchBRMsgReq launch("1001", "MAC", 7, "Model", "OS", 42, 1, "1.2.3.4", "v9", "x");
    // Both records share one body layout; the type name tells them apart.
    EXPECT_EQ(launch.Pack(), body);
    EXPECT_EQ(launch.GetType().FullName(), "Ostrel.JsonMsg.LaunchBRMsgReq");
}

TEST(Records, TextsAreCutAfterNulAndConversionToTheirCaps) {
    const std::string zhong = "\xE4\xB8\xAD";  // U+4E2D, D6 D0 in GB18030
    struct Case {
        std::string text;
        uint16_t expectedLen;
    };
    // eventId 32, mac 255, model 64, system 32, version 32, ip 32, extra 480
    OstrelReq req(std::string(40, 'e'), std::string(300, 'm'), 0, Repeat(zhong, 33), std::string(32, 's'), 0,
                  0, std::string(33, 'i'), std::string("ab\0cd", 5), std::string(481, 'x'));
    EXPECT_EQ(req.eventIdLen, 32);
    EXPECT_EQ(req.eventIdByte, ByteArray(32, 'e'));
    EXPECT_EQ(req.macLen, 255);
    // 33 characters become 66 bytes in GB18030 and are cut to 64. That is 32 whole characters, so
    // the last byte is the second half, D0.
    EXPECT_EQ(req.deviceModelLen, 64);
    EXPECT_EQ(req.deviceModelByte[0], 0xD6);
    EXPECT_EQ(req.deviceModelByte[63], 0xD0);
    EXPECT_EQ(req.deviceSystemLen, 32);  // exactly the cap travels whole
    EXPECT_EQ(req.ipLen, 32);
    // The source text was given with its length of 5, so the NUL really is inside it; the bytes
    // from the NUL on are dropped.
    EXPECT_EQ(req.clientVersionLen, 2);
    EXPECT_THAT(req.clientVersionByte, ElementsAre('a', 'b'));
    EXPECT_EQ(req.extraDataLen, 480);
    EXPECT_EQ(req.extraDataByte.size(), 480u);

    // 30 characters are 90 bytes in UTF-8 but 60 after conversion. Nothing is cut, which shows
    // that the cap of 64 applies to the converted bytes.
    OstrelReq model30("", "", 0, Repeat(zhong, 30), "", 0, 0, "", "", "");
    EXPECT_EQ(model30.deviceModelLen, 60);
    // An extra text cut inside a two-byte character keeps its first byte.
    OstrelReq split("", "", 0, "", "", 0, 0, "", "", std::string(479, 'x') + zhong);
    // 479 bytes plus a two-byte character make 481, so the cut at 480 falls between D6 and D0.
    EXPECT_EQ(split.extraDataLen, 480);
    EXPECT_EQ(split.extraDataByte.back(), 0xD6);

    // The largest body still fits the buffer.
    EXPECT_EQ(req.Pack()->size(), 24u + 32 + 255 + 64 + 32 + 2 + 32 + 480);
}

TEST(Records, ContentShowsTheTextsAsGiven) {
    OstrelReq req("1001", "", 7, "", "", 42, 3, "", "", "");
    // The platform value 3 is packed but does not appear in this text.
    EXPECT_EQ(req.ToString(),
              "eventId=1001,mac=,channel=7,deviceModel=,deviceSystem=,uid=42,ip=,clientVer=,extra=");
    const std::string withNul("a\0b", 3);
    OstrelReq nul(withNul, "m", 1, "d", "s", -5, 0, "ip", "cv", "{x}");
    EXPECT_EQ(nul.ToString(),
              "eventId=" + withNul +
                  ",mac=m,channel=1,deviceModel=d,deviceSystem=s,uid=-5,ip=ip,clientVer=cv,extra={x}");
    // The text form keeps all three characters, while the packed form ends before the NUL.
    EXPECT_EQ(nul.eventIdLen, 1);
}

TEST(Records, HeartbeatBodyIsOneZeroByte) {
    HeartBeatReq beat;
    EXPECT_THAT(*beat.Pack(), ElementsAre(0x00));
    EXPECT_THAT(*beat.Pack(), ElementsAre(0x00));
}

// Nine distinct bytes make it visible which field took which byte. The length is passed apart from
// the text so that a test can make the two disagree.
ByteArray ReplyBody(int16_t jsonLen, std::string_view json) {
    ByteArray b{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    b.push_back(static_cast<uint8_t>(jsonLen & 0xFF));
    // A negative length works too: -5 is 0xFFFB and goes out as FB FF.
    b.push_back(static_cast<uint8_t>((jsonLen >> 8) & 0xFF));
    b.insert(b.end(), json.begin(), json.end());
    return b;
}

TEST(Records, ReplyBodyDecodes) {
    const std::string json = R"({"status":0})";
    const ByteArray body = ReplyBody(static_cast<int16_t>(json.size()), json);
    Resp_BRButton reply;
    reply.Unpack(body, static_cast<int32_t>(body.size()), 0);
    EXPECT_EQ(reply.msgType, 0x01);
    // Bytes 02 03 read low byte first give 0x0302.
    EXPECT_EQ(reply.msgId, 0x0302);
    EXPECT_EQ(reply.kind, 0x0504);
    EXPECT_EQ(reply.sourceId, 0x0706);
    EXPECT_EQ(reply.index, 0x08);
    EXPECT_EQ(reply.count, 0x09);
    EXPECT_EQ(reply.jsonLen, 12);
    EXPECT_EQ(std::string(reply.json.begin(), reply.json.begin() + 12), json);
    EXPECT_EQ(reply.json[12], 0);

    Resp_BRButton empty;
    const ByteArray eleven = ReplyBody(0, "");
    // Nine bytes of fields and two of length are the shortest complete body.
    empty.Unpack(eleven, 11, 0);
    EXPECT_EQ(empty.jsonLen, 0);
    EXPECT_TRUE(std::all_of(empty.json.begin(), empty.json.end(), [](uint8_t b) { return b == 0; }));

    // A negative length reads nothing; a length beyond the body reads zeros.
    Resp_BRButton negative;
    const ByteArray neg = ReplyBody(-5, "abc");
    negative.Unpack(neg, static_cast<int32_t>(neg.size()), 0);
    EXPECT_EQ(negative.jsonLen, -5);
    EXPECT_EQ(negative.json[0], 0);
    Resp_BRButton longer;
    const ByteArray shortBody = ReplyBody(100, "ab");
    // The body holds 13 bytes but claims 100 of text; the reads past its end find the zeros of the
    // fresh buffer.
    longer.Unpack(shortBody, static_cast<int32_t>(shortBody.size()), 0);
    EXPECT_EQ(longer.json[1], 'b');
    EXPECT_EQ(longer.json[99], 0);

    // Beyond 1009 bytes: json is full and the next store fails, never past the array.
    Resp_BRButton over;
    // 11 + 1009 is 1020 bytes, so the copy into the buffer succeeds. The failure comes from the
    // json array, whose last valid index is 1008.
    ByteArray big = ReplyBody(1200, std::string(1009, 'j'));
    EXPECT_THROW(over.Unpack(big, static_cast<int32_t>(big.size()), 0), common::IndexOutOfRangeException);
    EXPECT_EQ(over.json[1008], 'j');
}

TEST(Records, TextForms) {
    Resp_BRLaunch reply;
    reply.msgType = 1;
    reply.msgId = 2;
    reply.kind = 3;
    reply.sourceId = 4;
    reply.index = 5;
    reply.count = 6;
    reply.jsonLen = -7;
    // Shows that the content is not printed: the text form names the array's type instead.
    reply.json[0] = 'S';
    EXPECT_EQ(
        reply.ToString(),
        "Ostrel.JsonMsg.Resp_BRLaunch, MsgType: (1), MsgId: 2, Kind: 3, SourceId: 4, Index: 5, Count: 6, "
        "JsonLen: -7, Json: System.Byte[]");
    // 31 characters cover the type name and the comma after it.
    EXPECT_EQ(Resp_HeartBeart().ToString().substr(0, 31), "Ostrel.JsonMsg.Resp_HeartBeart,");

    Resp_Json status;
    EXPECT_EQ(status.ToString(), "Ostrel.JsonMsg.Resp_Json status:0");
    // The unknown key is ignored. Below, a document that is not an object and a status that is not
    // a number both raise.
    nlohmann::json::parse(R"({"status":-3,"other":1})").get_to(status);
    EXPECT_EQ(status.ToString(), "Ostrel.JsonMsg.Resp_Json status:-3");
    EXPECT_ANY_THROW(nlohmann::json::parse("[1]").get_to(status));
    EXPECT_ANY_THROW(nlohmann::json::parse(R"({"status":"x"})").get_to(status));
}

// The values are spelled out as plain numbers, so changing a constant has to be repeated here.
TEST(Records, Constants) {
    EXPECT_EQ(CONSTANT::MAX_MSG_LEN, 1024);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN32, 32);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN64, 64);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN128, 128);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN256, 256);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN512, 512);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN896, 896);
    EXPECT_EQ(CONSTANT::CONST_BUFF_LEN999, 999);
    EXPECT_EQ(CONSTANT::CONST_LISTBUF_LEN, 1024);
    EXPECT_EQ(CONSTANT::MSG_HEAD_SIZE, 4);
    EXPECT_EQ(CONSTANT::LUAMSG_HEAD_SIZE, 5);
    EXPECT_EQ(CONSTANT::THREAD_SLEEP_TIME, 50);
    EXPECT_EQ(CONSTANT::MAX_REPEAT_TIMES, 1200);
    EXPECT_EQ(CONSTANT::ACK_CNT_MAX, 4);
    EXPECT_EQ(CONSTANT::MAX_BUF_LEN, 10240);
    EXPECT_EQ(CONSTANT::MAX_USER_CNT_OF_ROOM, 400);
    EXPECT_EQ(CONSTANT::ID_MAIN_SEND, 6);
    EXPECT_EQ(CONSTANT::ID_MAIN_RECV, 167);
    EXPECT_EQ(CONSTANT::ID_SUB_LAUNCH, 17);
    EXPECT_EQ(CONSTANT::ID_SUB_BR, 18);
    EXPECT_EQ(CONSTANT::ID_SUB_HEART_BEAT, 19);
}

}  // namespace
