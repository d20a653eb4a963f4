#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "analytics/Framing.h"
#include "tracking_fixture.h"

namespace tracking_test {
namespace {

using collector::Mode;
using Ostrel::Net::UniqueFd;

constexpr const char* kReplyStatus = "Ostrel.JsonMsg.Resp_Json status:0";
constexpr const char* kPending = "正在连接 {0}";

bool AnyArg(const std::vector<wiretest::LoggedCall>& calls, const std::string& arg) {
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
class MaskChangingLogger : public wiretest::CaptureLogger {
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
    const bool arrived = server.WaitForRecords(1, 3000ms);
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
    EXPECT_TRUE(server.WaitForRecords(2, 3000ms));
}

}  // namespace
}  // namespace tracking_test
