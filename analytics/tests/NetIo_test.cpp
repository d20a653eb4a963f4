/*
 * Exercises the socket helpers against the local machine: sending over a socket pair, turning
 * names into IPv4 addresses, and connecting with a time limit. Descriptors are held by UniqueFd,
 * so they are closed when a test leaves early.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "analytics/NetIo.h"

namespace {

using namespace Ostrel::Net;

// Without MSG_NOSIGNAL this write would raise SIGPIPE and end the test process.
TEST(NetIo, SendToAClosedPeerIsAnErrorNotASignal) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    UniqueFd mine(pair[0]);
    UniqueFd peer(pair[1]);
    const std::vector<uint8_t> bytes(300, 7);
    // The first send proves that the pair works, so the later failure can be put down to the
    // closed peer.
    SendAll(mine.get(), bytes);
    std::vector<uint8_t> got(400);
    EXPECT_EQ(::recv(peer.get(), got.data(), got.size(), 0), 300);
    peer.reset();
    try {
        SendAll(mine.get(), bytes);
        ADD_FAILURE() << "a send to a closed peer succeeded";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.Code(), EPIPE);
        EXPECT_STREQ(e.KindName(), "SocketException");
    }
}

TEST(NetIo, ResolvesIPv4AndRefusesUnknownNamesWithoutANameServer) {
    const auto numeric = ResolveIPv4("127.0.0.1");
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_EQ(AddressText(numeric[0]), "127.0.0.1");
    const auto local = ResolveIPv4("localhost");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(AddressText(local[0]), "127.0.0.1");
    // a label longer than 63 bytes cannot be put into a query, so nothing leaves the machine
    EXPECT_THROW(ResolveIPv4(std::string(70, 'a') + ".invalid"), SocketException);
}

TEST(NetIo, ConnectToAClosedPortFailsAtOnce) {
    // a port bound and not listening refuses
    UniqueFd holder = NewTcpSocket();
    sockaddr_in address = ResolveIPv4("127.0.0.1").front();
    // Port 0 lets the kernel pick a free port, which getsockname reads back below. The holder must
    // stay open so that no other process takes that port.
    address.sin_port = 0;
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t len = sizeof address;
    ::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&address), &len);
    UniqueFd fd = NewTcpSocket();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ConnectWithin(fd.get(), address, std::chrono::milliseconds(2000)));
    // ConnectWithin returns false and leaves the reason in errno, so a call that may change errno
    // must not come between.
    EXPECT_EQ(errno, ECONNREFUSED);
    // Staying well under the 2000 ms limit shows a refusal and not an expired wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

}  // namespace
