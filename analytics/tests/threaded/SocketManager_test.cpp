#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analytics/Framing.h"
#include "analytics/testing/TrackingFixture.h"

namespace Ostrel::testing {
namespace {

using collector::Mode;
using Ostrel::Net::UniqueFd;

constexpr const char* kReplyStatus = "Ostrel.JsonMsg.Resp_Json status:0";
constexpr const char* kPending = "正在连接 {0}";

bool AnyArg(const std::vector<Ostrel::testing::LoggedCall>& calls, const std::string& arg) {
    for (const auto& c : calls)
        for (const auto& a : c.args)
            if (a == arg) return true;
    return false;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A loopback listener that never accepts, its one-place backlog taken by a connection of its own:
// the kernel drops every further handshake, so a connect to it waits for its time-out.
struct Blackhole {
    UniqueFd listener = Ostrel::Net::NewTcpSocket();
    UniqueFd filler = Ostrel::Net::NewTcpSocket();
    uint16_t port = 0;

    Blackhole() {
        sockaddr_in a = Loopback(0);
        EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener.get(), 0), 0);
        socklen_t len = sizeof a;
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        EXPECT_TRUE(Ostrel::Net::ConnectWithin(filler.get(), a, 2000ms));
    }
};

TEST_F(TrackingTest, RefusalsOfConnect) {
    auto& server = StartCollector();
    EXPECT_FALSE(Manager().Connect("", server.Port()));
    EXPECT_TRUE(capture_.log->Calls().empty()) << "an empty host is refused without a word";

    ASSERT_TRUE(ConnectTo(server));
    EXPECT_FALSE(Manager().Connect("127.0.0.1", 1));
    EXPECT_EQ(Logged("你已连接，请勿重复连接"), 1u);
    EXPECT_EQ(Logged(">>Connect new thread[{0}]"), 1u);
    // the collector accepts a moment after the client's side is up
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 1u; }));
}

// The host's order: the launch record asked for before the connection is up is held back and sent
// once by the connect thread; a later launch call replaces it; reconnects never send it again.
TEST_F(TrackingTest, LaunchHeldBackSentOnceAfterConnect) {
    auto& server = StartCollector();
    Ostrel::Common::SetInfo("M-7");
    Launch("1000");
    Launch("1001");
    EXPECT_EQ(Logged("正在连接 {0}"), 2u);
    EXPECT_TRUE(AnyArg(capture_.log->With("正在连接 {0}"), "READY")) << "no connect has started";
    EXPECT_EQ(Logged("LaunchBurying|SendLaunchInfoSuccess result = False"), 2u);
    EXPECT_FALSE(Ostrel::Common::SendLaunchInfoSuccess());

    ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitForRecords(1, 10000ms));
    ASSERT_TRUE(WaitUntil([] { return Ostrel::Common::SendLaunchInfoSuccess(); }));
    const auto first = server.Records().front();
    EXPECT_EQ(first.kind, "launch");
    EXPECT_EQ(first.eventId, "1001");
    EXPECT_EQ(first.mac, "M-7");
    EXPECT_EQ(first.channel, 7);
    EXPECT_EQ(first.uid, 42);
    EXPECT_EQ(first.platform, 1);
    EXPECT_EQ(first.deviceModel, "Pixel 8");
    EXPECT_EQ(first.clientVersion, "1.2.3");
    // the reply is reassembled, decoded and its status logged
    ASSERT_TRUE(WaitUntil([&] { return AnyArg(capture_.log->With("Receive| {0}"), kReplyStatus); }));

    // The server drops the connection: the next event finds it down, is lost, and starts a
    // reconnect to the same endpoint; the one after goes out. The launch record is not resent.
    server.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return !Manager().IsConnected(); }));
    Event("2001");
    EXPECT_EQ(Logged("重新连接"), 1u);
    ASSERT_TRUE(WaitUntil([&] { return Manager().IsConnected(); }));
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 2u; }));
    // The reconnect's resend step is over: a launch record it sent would precede the next event.
    ASSERT_TRUE(WaitLogged("Connect Success", 2));
    Event("2002");
    ASSERT_TRUE(server.WaitForRecords(2, 10000ms));
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, "event");
    EXPECT_EQ(records[1].eventId, "2002");
    EXPECT_EQ(CountKind(server, "launch"), 1u);
}

// The launch call races the connect thread for the kept record: whatever the timing, the server
// sees it exactly once and the call reports the truth.
TEST_F(TrackingTest, LaunchRacingTheConnectGoesOutOnce) {
    for (int pauseMs : {0, 1, 2, 3, 5, 8}) {
        for (int round = 0; round < 3; ++round) {
            Ostrel::SocketManager::ResetForTests();
            Ostrel::Common::LaunchInfo.Clear();
            auto timings = FastTimings();
            timings.sendPause = std::chrono::milliseconds(pauseMs);
            Ostrel::SocketManager::SetTimings(timings);
            auto& server = StartCollector();
            ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
            Launch();
            ASSERT_TRUE(server.WaitForRecords(1, 10000ms));
            ASSERT_TRUE(WaitUntil([] { return Ostrel::Common::SendLaunchInfoSuccess(); }));
            // Both senders are done (the call has returned, the connect thread is past its resend);
            // an event sent now arrives after any launch record either of them sent.
            ASSERT_TRUE(WaitLogged("Connect Success"));
            Event("2001");
            ASSERT_TRUE(WaitUntil([&] { return CountKind(server, "event") == 1u; }));
            EXPECT_EQ(CountKind(server, "launch"), 1u) << "pause " << pauseMs;
        }
    }
}

TEST_F(TrackingTest, EventLostWhileDownSentWhileUp) {
    auto& server = StartCollector();
    Event("3001");  // before any connect: dropped, no reconnect
    EXPECT_EQ(Logged("重新连接"), 0u);
    ASSERT_TRUE(ConnectTo(server));
    Event("3002", "\xe4\xb8\xad\xe6\x96\x87");  // the extra text travels in GB18030
    Event("3003");                              // arrives after anything sent before it
    ASSERT_TRUE(server.WaitForRecords(2, 10000ms));
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].eventId, "3002");
    EXPECT_EQ(records[0].extra, "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(records[1].eventId, "3003");
    EXPECT_EQ(Logged("Send| {0}"), 2u);
}

// Bytes of a packet that an earlier connection left unfinished never prefix the new stream.
TEST_F(TrackingTest, NewConnectionStartsWithAnEmptyRing) {
    auto& server = StartCollector();
    const auto stale = collector::ReplyPacket(6, 17, 0);
    Ostrel::MsgPktManager::Singleton().Append(stale, 3);
    Launch();
    ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitForRecords(1, 10000ms));
    // the launch reply is taken whole, as sub id 17, not misread behind the stale bytes
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& c : capture_.log->With("mainID:{0},idSub:{1}"))
            if (c.args == std::vector<std::string>{"6", "17"}) return true;
        return false;
    }));
    EXPECT_EQ(capture_.log->With("mainID:{0},idSub:{1}").front().args, (std::vector<std::string>{"6", "17"}));
}

// Nothing received: the heartbeat goes out in the 201st cycle, that is after 200 pauses, and its
// reply resets the counter.
TEST_F(TrackingTest, HeartbeatAfterTheIdleCycles) {
    auto& server = StartCollector();
    const auto cycle = FastTimings().cycle;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitForRecords(1, 10000ms));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(server.Records().front().kind, "heartbeat");
    EXPECT_GE(elapsed, 200 * cycle);
    EXPECT_GE(Logged("send heart beat..."), 1u);
    EXPECT_GE(Logged("Send| SendHeartBeat start"), 1u);
    ASSERT_TRUE(WaitLogged("Recevie msg success, reset heart beat timer!"));
    EXPECT_TRUE(WaitUntil([&] { return AnyArg(capture_.log->With("Receive| {0}"), kReplyStatus); }));
}

// Two closes within the close delay both run; one after that is refused, and so is every send.
TEST_F(TrackingTest, CloseRefusesASecondCloseAndEverySend) {
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    Manager().Close();
    Manager().Close();
    ASSERT_TRUE(WaitLogged("全部关闭", 2));
    Manager().Close();
    EXPECT_EQ(Logged("SocketManager Close 请勿重复调用"), 1u);
    EXPECT_FALSE(Manager().IsConnected());
    Event("4001");
    Launch();
    EXPECT_GE(Logged("已经退出"), 2u);
    EXPECT_EQ(Logged("LaunchBurying|SendLaunchInfoSuccess result = False"), 1u);
    // The collector reads what came before the client's close; the refused sends opened nothing.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& line : Lines())
            if (line.find("connection closed by the client") != std::string::npos) return true;
        return false;
    }));
    EXPECT_TRUE(server.Records().empty());
    EXPECT_EQ(server.Accepted(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return !Manager().IsConnected(); }));
}

// After the close a connect is still accepted and connects, but nothing goes out on it: the launch
// resend and the heartbeats are refused like every other send.
TEST_F(TrackingTest, ConnectAfterCloseConnectsButSendsNothing) {
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    Manager().Close();
    ASSERT_TRUE(WaitLogged("全部关闭"));
    Launch();  // refused, and kept for the resend
    const size_t refused = Logged("已经退出");
    ASSERT_EQ(refused, 1u);

    ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(WaitLogged("Connect Success", 2));
    EXPECT_TRUE(Manager().IsConnected());
    EXPECT_EQ(Logged(">>SocketException(thread[{0}]), stage = {1}: "), 0u);
    EXPECT_GE(Logged("已经退出"), refused + 1) << "the launch resend was not refused";
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 2u; }));

    ASSERT_TRUE(WaitLogged("send heart beat..."));
    EXPECT_TRUE(WaitUntil([&] { return Logged("已经退出") >= refused + 2; }))
        << "the heartbeat was not refused";
    EXPECT_TRUE(Manager().IsConnected());
    EXPECT_TRUE(server.Records().empty());
    EXPECT_FALSE(Ostrel::Common::SendLaunchInfoSuccess());
}

// A first connect that fails does not leave the process without tracking: the next send
// reconnects to the endpoint that the host asked for.
TEST_F(TrackingTest, NoServerAtStartThenReconnectToTheAskedEndpoint) {
    auto& refusing = StartCollector(Mode::Refuse);
    const uint16_t port = refusing.Port();
    ASSERT_TRUE(Manager().Connect("127.0.0.1", port));
    ASSERT_TRUE(WaitLogged(">>SocketException(thread[{0}]), stage = {1}: "));
    EXPECT_TRUE(AnyArg(capture_.log->With(">>SocketException(thread[{0}]), stage = {1}: "), "CREATE"));
    Launch();
    EXPECT_EQ(Logged("重新连接"), 1u);
    ASSERT_TRUE(WaitLogged(">>SocketException(thread[{0}]), stage = {1}: ", 2)) << "the reconnect was tried";
    EXPECT_FALSE(Ostrel::Common::SendLaunchInfoSuccess());
}

// A host logger that throws once, from one line of the client.
class ThrowingOnceLogger : public Ostrel::testing::CaptureLogger {
  public:
    explicit ThrowingOnceLogger(std::string content) : content_("Ostrel|" + std::move(content)) {}

    // verbose lines reach the host as info lines
    using CaptureLogger::Info;
    void Info(std::string_view content, Args args) override {
        CaptureLogger::Info(content, args);
        if (content == content_ && !thrown_.exchange(true)) throw std::runtime_error("host logger failed");
    }

  private:
    const std::string content_;
    std::atomic<bool> thrown_{false};
};

// An error that reaches the receive loop from outside the socket ends the connection like a receive
// error: the next send reconnects and a new receive thread reads the replies again.
TEST_F(TrackingTest, ReceiveErrorFromTheLoggerEndsTheConnectionNotTheReplies) {
    auto log = std::make_shared<ThrowingOnceLogger>("Recevie msg success, reset heart beat timer!");
    Ostrel::Common::SetLogger(log, Ostrel::EM_LOG_LEVEL::VERBOSE);
    const auto replies = [&] { return log->With("Receive| {0}").size(); };
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    Event("7001");
    ASSERT_TRUE(WaitUntil([&] { return !log->With(">>Recevie exception...").empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return !Manager().IsConnected(); }));
    const size_t before = replies();

    Event("7002");  // finds the connection down and reconnects
    ASSERT_TRUE(WaitUntil([&] { return Manager().IsConnected(); }));
    Event("7003");
    EXPECT_TRUE(WaitUntil([&] { return replies() > before; })) << "no receive thread reads the replies";
    EXPECT_EQ(log->With("开启receiveThread线程").size(), 2u);
}

// A heartbeat cycle that fails ends the connection: the next send reconnects, and the new connection
// has its heartbeat thread again.
TEST_F(TrackingTest, HeartbeatErrorEndsTheConnectionNotTheHeartbeats) {
    auto log = std::make_shared<ThrowingOnceLogger>("send heart beat...");
    Ostrel::Common::SetLogger(log, Ostrel::EM_LOG_LEVEL::VERBOSE);
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    ASSERT_TRUE(WaitUntil([&] { return !log->With("CheckConnect exp...").empty(); }, 10000ms));
    ASSERT_TRUE(WaitUntil([&] { return !Manager().IsConnected(); }));

    Event("8001");  // finds the connection down and reconnects
    ASSERT_TRUE(WaitUntil([&] { return Manager().IsConnected(); }));
    EXPECT_TRUE(WaitUntil([&] { return CountKind(server, "heartbeat") >= 1; }, 10000ms))
        << "no heartbeat thread serves the new connection";
    EXPECT_EQ(log->With("开启checkThread线程").size(), 2u);
}

struct FaultCase {
    const char* name;
    Mode mode;
    bool unresolvable = false;
    bool closeDuringConnect = false;
    bool expectReplies = false;
};

class FaultTest : public TrackingTest, public ::testing::WithParamInterface<FaultCase> {};

// Each misbehaving peer ends with no crash, no hang, no thread and no descriptor left behind.
TEST_P(FaultTest, EndsCleanly) {
    const FaultCase& c = GetParam();
    auto& server = StartCollector(c.mode, 1);
    const std::string host = c.unresolvable ? std::string(70, 'a') + ".invalid" : "127.0.0.1";
    if (c.closeDuringConnect) {
        auto timings = FastTimings();
        timings.closeDelay = 0ms;
        Ostrel::SocketManager::SetTimings(timings);
    }
    ASSERT_TRUE(Manager().Connect(host, server.Port()));
    if (c.closeDuringConnect) Manager().Close();
    Launch();
    for (int i = 0; i < 3; ++i) Event("5001");
    if (c.expectReplies) {
        EXPECT_TRUE(WaitUntil([&] { return AnyArg(capture_.log->With("Receive| {0}"), kReplyStatus); }));
    }
    EXPECT_EQ(Logged("调用异常："), 0u);
    if (c.unresolvable) {
        EXPECT_TRUE(AnyArg(capture_.log->With(">>SocketException(thread[{0}]), stage = {1}: "), "CREATE"));
        EXPECT_EQ(server.Accepted(), 0u);
    }
    if (!c.closeDuringConnect) Manager().Close();
    EXPECT_TRUE(WaitLogged("全部关闭"));
    // The close has waited for the peer: a reply on its way has been read by now. (A close during
    // the connect may still let one through.)
    if (!c.expectReplies && !c.closeDuringConnect) {
        EXPECT_FALSE(AnyArg(capture_.log->With("Receive| {0}"), kReplyStatus));
    }
    EXPECT_LE(CountKind(server, "launch"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"NoServerListening", Mode::Refuse},
                                           FaultCase{"ServerClosesAtOnce", Mode::CloseAtOnce},
                                           FaultCase{"GarbageReplies", Mode::Garbage},
                                           FaultCase{"LengthAbove1024", Mode::LongLength},
                                           FaultCase{"LengthBelow4", Mode::ShortLength},
                                           FaultCase{"RepliesByteByByte", Mode::Split, false, false, true},
                                           FaultCase{"SilentServer", Mode::Silent},
                                           FaultCase{"HostDoesNotResolve", Mode::Normal, true},
                                           FaultCase{"CloseDuringConnect", Mode::Normal, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that accepts and closes at once: every failed send lets go of its socket, so each
// reconnect starts with a fresh one and reaches the server again.
TEST_F(TrackingTest, FailedSendsReconnectWithFreshSockets) {
    auto& server = StartCollector(Mode::CloseAtOnce);
    ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(WaitUntil([&] { return server.Accepted() == 1u; }));
    for (size_t accepted = 2; accepted <= 3; ++accepted) {
        // An event that finds the connection down is lost and starts a reconnect.
        ASSERT_TRUE(WaitUntil([&] {
            if (!Manager().IsConnected()) Event("6001");
            return server.Accepted() >= accepted;
        }));
    }
    EXPECT_GE(server.Accepted(), 3u);
    EXPECT_GE(Logged("重新连接"), 2u);
}

TEST_F(TrackingTest, RapidConnectAndCloseOnFreshManagers) {
    auto& server = StartCollector();
    auto timings = FastTimings();
    timings.closeDelay = 1ms;
    Ostrel::SocketManager::SetTimings(timings);
    for (int i = 0; i < 200; ++i) {
        Ostrel::SocketManager::ResetForTests();
        ASSERT_TRUE(Manager().Connect("127.0.0.1", server.Port()));
        Manager().Close();
    }
    Ostrel::SocketManager::ResetForTests();
    EXPECT_GE(server.Accepted(), 1u);
}

// Four threads that find the connection down at the same moment start one reconnect between them;
// the others see it under way, never an ended attempt.
TEST_F(TrackingTest, SimultaneousSendsStartOneReconnect) {
    auto timings = FastTimings();
    timings.sendPause = 0ms;
    Ostrel::SocketManager::SetTimings(timings);
    auto& refusing = StartCollector(Mode::Refuse);
    const std::string failed = ">>SocketException(thread[{0}]), stage = {1}: ";
    ASSERT_TRUE(Manager().Connect("127.0.0.1", refusing.Port()));
    ASSERT_TRUE(WaitLogged(failed));

    constexpr int kSenders = 4;
    for (int round = 0; round < 20; ++round) {
        std::barrier start(kSenders);
        std::vector<std::thread> senders;
        for (int i = 0; i < kSenders; ++i)
            senders.emplace_back([&] {
                start.arrive_and_wait();
                Event("9001");
            });
        for (auto& t : senders) t.join();
        // every reconnect started has ended before the next round
        ASSERT_TRUE(WaitUntil([&] { return Logged(failed) == 1 + Logged("重新连接"); }));
    }
    const auto pending = capture_.log->With(kPending);
    EXPECT_FALSE(AnyArg(pending, "OK"));
    EXPECT_FALSE(AnyArg(pending, "FAIL"));
    EXPECT_EQ(Logged(">>Connect new thread[{0}]"), 1 + Logged("重新连接"));
}

// A connect that waits on a port that never answers holds nothing that quitting needs: a close
// ends within its own bound, and destroying the manager does not wait for the connect's time-out.
TEST_F(TrackingTest, QuitDoesNotWaitForAPendingConnect) {
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "close, then destroy" : "destroy only");
        Ostrel::SocketManager::ResetForTests();
        auto timings = FastTimings();
        timings.connectTimeout = 20000ms;
        Ostrel::SocketManager::SetTimings(timings);
        Blackhole blackhole;
        capture_.log->Clear();
        ASSERT_TRUE(Manager().Connect("127.0.0.1", blackhole.port));
        ASSERT_TRUE(WaitLogged("Connect：127.0.0.1, original = 127.0.0.1"));
        Launch();  // finds the attempt under way
        if (closeFirst) {
            Manager().Close();
            EXPECT_TRUE(Manager().WaitClosed(timings.closeDelay + timings.closeWait + 2000ms));
        }
        auto destroyed = std::async(std::launch::async, [] { Ostrel::SocketManager::ResetForTests(); });
        EXPECT_EQ(destroyed.wait_for(3000ms), std::future_status::ready);
    }
}

// After shutting its side down the close waits for the peer: what the peer sends before closing
// is still received.
TEST_F(TrackingTest, CloseWaitsForThePeerToClose) {
    auto timings = FastTimings();
    timings.closePeerWait = 2000ms;  // ends early when the peer closes
    Ostrel::SocketManager::SetTimings(timings);
    UniqueFd listener = Ostrel::Net::NewTcpSocket();
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &len);
    // the peer answers the client's shutdown with a last reply, then closes
    std::thread peer([&] {
        UniqueFd conn(::accept(listener.get(), nullptr, nullptr));
        char buf[256];
        while (::recv(conn.get(), buf, sizeof buf, 0) > 0) {
        }
        const auto reply = collector::ReplyPacket(6, 18, 0);
        ::send(conn.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    ASSERT_TRUE(Manager().Connect("127.0.0.1", ntohs(a.sin_port)));
    ASSERT_TRUE(WaitUntil([] { return Manager().IsConnected(); }));
    Manager().Close();
    EXPECT_TRUE(WaitLogged("全部关闭"));
    peer.join();
    EXPECT_TRUE(AnyArg(capture_.log->With("Receive| {0}"), kReplyStatus));
}

// A host logger that changes the body mask when it sees "Send| start".
class MaskChangingLogger : public Ostrel::testing::CaptureLogger {
  public:
    using CaptureLogger::Info;
    void Info(std::string_view content, Args args) override {
        CaptureLogger::Info(content, args);
        if (content == "Ostrel|Send| start") Ostrel::Framing::SetBodyMask(0x3C);
    }
};

// "Send| start" comes once the body is in the buffer and before it is masked: a mask changed at
// that line is the one the record travels in.
TEST_F(TrackingTest, SendStartIsLoggedBeforeTheBodyIsMasked) {
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    Ostrel::Common::SetLogger(std::make_shared<MaskChangingLogger>(), Ostrel::EM_LOG_LEVEL::VERBOSE);
    Event("9101");
    const bool arrived = server.WaitForRecords(1, 10000ms);
    Ostrel::Framing::SetBodyMask(Ostrel::MSG_BODY_MASK);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(server.Records().front().eventId, "9101");
}

// An event record that counts how often its text is taken.
class CountingRecord : public Ostrel::JsonMsg::OstrelReq {
  public:
    CountingRecord() : OstrelReq("9201", "M-7", 7, "Pixel 8", "Android 14", 42, 1, "10.0.0.2", "1.2.3", "") {}
    std::string ToString() const override {
        ++taken;
        return OstrelReq::ToString();
    }
    mutable std::atomic<int> taken{0};
};

// A send whose lines are below the threshold takes no text of its record.
TEST_F(TrackingTest, NothingFormattedForAFilteredLevel) {
    auto& server = StartCollector();
    ASSERT_TRUE(ConnectTo(server));
    for (const auto level : {Ostrel::EM_LOG_LEVEL::EXCEPTION, Ostrel::EM_LOG_LEVEL::INFO}) {
        Ostrel::Common::SetLogger(capture_.log, level);
        CountingRecord record;
        ASSERT_TRUE(Manager().Send(record, 6, 18));
        EXPECT_EQ(record.taken, level == Ostrel::EM_LOG_LEVEL::INFO ? 1 : 0);
    }
    EXPECT_TRUE(server.WaitForRecords(2, 10000ms));
}

}  // namespace
}  // namespace Ostrel::testing
