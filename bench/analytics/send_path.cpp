// The tracking send path. Framing a record (pack, zero-fill, copy, mask, header) against a
// hand-written framer of the same bytes; and one Burying with the send pause at 0 on a live loopback
// connection, against building, framing and send()ing the same bytes by hand to the same collector.
// Info lines are below the threshold, as in the program. Each pair runs interleaved
// (support/Interleave.h).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "analytics/CommonFacade.h"
#include "analytics/Framing.h"
#include "analytics/NetIo.h"
#include "analytics/OstrelReq.h"
#include "analytics/SocketManager.h"
#include "analytics/TextUtils.h"
#include "collector/Collector.h"
#include "hand_record.h"
#include "support/Baseline.h"
#include "support/Interleave.h"

namespace {

using Ostrel::Framing;
using Ostrel::JsonMsg::OstrelReq;

// A typical event: short texts, an extra text of some length.
struct Fields {
    std::string eventId = "2001";
    std::string mac = "headless-bench-machine";
    uint16_t channel = 7;
    std::string deviceModel = "Pixel 8";
    std::string deviceSystem = "Android 14";
    int32_t uid = 42;
    int32_t platform = 1;
    std::string ip = "10.0.0.2";
    std::string clientVersion = "1.2.3";
    std::string extra = std::string(120, 'x');
};

OstrelReq Record(const Fields& f) {
    return OstrelReq(f.eventId, f.mac, f.channel, f.deviceModel, f.deviceSystem, f.uid, f.platform, f.ip,
                     f.clientVersion, f.extra);
}

// By hand: a zeroed buffer, the body's fields copied in in wire order, the mask, the header.
uint16_t HandFrame(const OstrelReq& r, const Fields& f, Framing::SendBuffer& buf) {
    buf.fill(0);
    return benchhand::MaskAndHead(
        buf, benchhand::PutRecordBody(r, f.channel, f.uid, f.platform, buf.data() + Ostrel::MSG_HEAD_SIZE));
}

void BM_Frame(benchmark::State& state) {
    const Fields f;
    OstrelReq record = Record(f);
    Framing::SendBuffer ours{}, theirs{};
    const uint16_t n = Framing::Frame(record, 6, 18, ours);
    if (n != HandFrame(record, f, theirs) || ours != theirs) std::abort();  // the same bytes
    benchsupport::Interleave(
        state, 10000,
        [&] {
            benchmark::DoNotOptimize(Framing::Frame(record, 6, 18, ours));
            benchmark::ClobberMemory();
        },
        [&] {
            benchmark::DoNotOptimize(HandFrame(record, f, theirs));
            benchmark::ClobberMemory();
        });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "a hand-written framer of the same record into the same buffer");
}

// Drops every line; the client's threshold filters Info out before anything reaches it.
class QuietLogger : public Ostrel::ILogger {
  public:
    void Verbose(std::string_view, Args) override {}
    void Info(std::string_view, Args) override {}
    void Warning(std::string_view, Args) override {}
    void Error(std::string_view, Args) override {}
    void Exception(std::string_view, const std::exception&, Args) override {}
};

// By hand: the seven texts converted straight into the frame, the integers, the mask, the header,
// one send().
uint16_t HandBuild(const Fields& f, Framing::SendBuffer& buf) {
    buf.fill(0);
    uint8_t* p = buf.data() + Ostrel::MSG_HEAD_SIZE;
    auto put = [&p](const void* src, size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    // the texts are ASCII: their GB18030 length is their length, cut at the cap
    auto text = [&](const std::string& t, uint16_t cap) {
        const auto len = static_cast<uint16_t>(std::min<size_t>(t.size(), cap));
        put(&len, 2);
        Ostrel::Utils::Utf8StringToGBKBytes(t, std::span<uint8_t>(p, len));
        p += len;
    };
    text(f.eventId, OstrelReq::EVENT_ID_CAP);
    put(&f.channel, 2);
    put(&f.uid, 4);
    put(&f.platform, 4);
    text(f.mac, OstrelReq::MAC_CAP);
    text(f.deviceModel, OstrelReq::DEVICE_MODEL_CAP);
    text(f.deviceSystem, OstrelReq::DEVICE_SYSTEM_CAP);
    text(f.clientVersion, OstrelReq::CLIENT_VERSION_CAP);
    text(f.ip, OstrelReq::IP_CAP);
    text(f.extra, OstrelReq::EXTRA_CAP);
    return benchhand::MaskAndHead(buf, p);
}

void BM_Burying(benchmark::State& state) {
    using namespace std::chrono_literals;
    collector::Options options;
    options.mode = collector::Mode::Silent;
    collector::Collector server(options, [](const std::string&) {});
    server.Start();
    server.RunInBackground();

    Ostrel::SocketManager::ResetForTests();
    Ostrel::SocketTimings timings;
    timings.sendPause = 0ms;
    Ostrel::SocketManager::SetTimings(timings);
    Ostrel::Common::SetLogger(std::make_shared<QuietLogger>(), Ostrel::EM_LOG_LEVEL::EXCEPTION);
    Ostrel::SocketManager& manager = *Ostrel::SocketManager::Instance();
    manager.Connect("127.0.0.1", server.Port());
    while (!manager.IsConnected()) std::this_thread::sleep_for(1ms);

    Ostrel::Net::UniqueFd hand = Ostrel::Net::NewTcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!Ostrel::Net::ConnectWithin(hand.get(), address, 2000ms)) std::abort();

    const Fields f;
    {
        // the hand-built bytes are the record's
        OstrelReq record = Record(f);
        Framing::SendBuffer ours{}, theirs{};
        if (Framing::Frame(record, 6, 18, ours) != HandBuild(f, theirs) || ours != theirs) std::abort();
    }
    Framing::SendBuffer buf;
    benchsupport::Interleave(
        state, 200,
        [&] {
            Ostrel::Common::Burying(f.eventId, f.mac, f.channel, f.deviceModel, f.deviceSystem, f.uid,
                                    f.platform, f.ip, f.clientVersion, f.extra);
        },
        [&] {
            const uint16_t n = HandBuild(f, buf);
            if (::send(hand.get(), buf.data(), n, MSG_NOSIGNAL) != n) std::abort();
        });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "building, framing and send()ing the same bytes by hand", 1.5);

    Ostrel::SocketManager::ResetForTests();
    Ostrel::SocketManager::SetTimings(Ostrel::SocketTimings{});
    Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::ERROR);
    server.Stop();
}

BENCHMARK(BM_Frame)->Name("Frame_vs_hand_framer/event_record");
BENCHMARK(BM_Burying)->Name("Burying_vs_hand_send/pause_0")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
