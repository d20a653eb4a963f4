#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/Framing.h"
#include "analytics/MsgPacket.h"
#include "analytics/OstrelReq.h"
#include "analytics/testing/WireLogCapture.h"
#include "collector/Collector.h"

namespace {

using collector::Mode;

// The collector reads what the client's packer writes, texts back from GB18030.
TEST(Collector, DecodesTheClientsRecords) {
    Ostrel::JsonMsg::OstrelReq req("1001", "\xe6\x9c\xba-9", 3, "Model", "OS 1", -5, 2, "10.1.1.1", "9.9",
                                   "extra text");
    const auto body = *Ostrel::Utils::StructToBytes(req);
    const auto r = collector::DecodeRecord(6, 17, body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "launch");
    EXPECT_EQ(r->eventId, "1001");
    EXPECT_EQ(r->mac, "\xe6\x9c\xba-9");
    EXPECT_EQ(r->channel, 3);
    EXPECT_EQ(r->uid, -5);
    EXPECT_EQ(r->platform, 2);
    EXPECT_EQ(r->extra, "extra text");
    EXPECT_EQ(collector::DescribeRecord(*r).rfind(
                  "collector: launch eventId=1001 machine=\xe6\x9c\xba-9 channel=3", 0),
              0u);

    EXPECT_EQ(collector::DecodeRecord(6, 18, body)->kind, "event");
    EXPECT_EQ(collector::DecodeRecord(6, 19, std::vector<uint8_t>{0})->kind, "heartbeat");
    // a body whose lengths do not account for it exactly, or an unknown sub id, is no record
    auto longer = body;
    longer.push_back(0);
    EXPECT_FALSE(collector::DecodeRecord(6, 17, longer));
    EXPECT_FALSE(collector::DecodeRecord(6, 17, std::vector<uint8_t>(body.begin(), body.end() - 1)));
    EXPECT_FALSE(collector::DecodeRecord(6, 20, body));
    auto overlong = body;  // a text length that runs past the body and the whole buffer
    overlong[0] = overlong[1] = 0xFF;
    EXPECT_FALSE(collector::DecodeRecord(6, 17, overlong));
    EXPECT_FALSE(collector::DecodeRecord(6, 19, std::vector<uint8_t>{}));
}

// The client's reassembly takes the collector's reply as a reply of the same sub id with status 0.
TEST(Collector, RepliesAreWhatTheClientDecodes) {
    Ostrel::testing::ScopedCapture capture;
    Ostrel::MsgPacket packet;
    const auto reply = collector::ReplyPacket(6, 18, 0);
    packet.Append(reply, static_cast<int32_t>(reply.size()));
    EXPECT_EQ(packet.Unpack(), 1);
    const auto logged = capture.log->With("Receive| {0}");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].args, std::vector<std::string>{"Ostrel.JsonMsg.Resp_Json status:0"});
}

TEST(Collector, Options) {
    struct Case {
        std::vector<std::string_view> args;
        bool ok;
        Mode mode;
        uint16_t port;
    } cases[] = {
        {{}, true, Mode::Normal, 0},
        {{"--port", "9090", "--mode", "split", "--chunk", "3"}, true, Mode::Split, 9090},
        {{"--bind", "127.0.0.1", "--mode", "refuse"}, true, Mode::Refuse, 0},
        {{"--bind", "0.0.0.0"}, false, Mode::Normal, 0},
        {{"--bind", "192.168.1.2"}, false, Mode::Normal, 0},
        {{"--mode", "loud"}, false, Mode::Normal, 0},
        {{"--port", "70000"}, false, Mode::Normal, 0},
        {{"--chunk", "0"}, false, Mode::Normal, 0},
        {{"--port"}, false, Mode::Normal, 0},
        {{"--verbose", "1"}, false, Mode::Normal, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto options = collector::ParseOptions(c.args, error);
        ASSERT_EQ(options.has_value(), c.ok) << (c.args.empty() ? "" : c.args[0]) << " " << error;
        if (c.ok) {
            EXPECT_EQ(options->mode, c.mode);
            EXPECT_EQ(options->port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    collector::Options off;
    off.bind = "10.0.0.1";
    collector::Collector server(off, [](const std::string&) {});
    EXPECT_THROW(server.Start(), Ostrel::Net::SocketException);
}

}  // namespace
