/*
 * Thin wrappers over the IPv4 TCP socket calls. A connection goes through ResolveIPv4,
 * NewTcpSocket and ConnectWithin, after which SendAll writes whole buffers to it. ConnectWithin
 * reports failure by returning false with the reason in errno, while the socket creation, lookup
 * and send helpers throw SocketException. UniqueFd owns a descriptor and closes it when it is
 * replaced.
 */
#include "analytics/NetIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Ostrel::Net {

SocketException SocketException::FromErrno(std::string_view what) {
    // Saved first, because building the message may change errno.
    const int code = errno;
    return SocketException(std::string(what) + ": " + std::strerror(code), code);
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

UniqueFd NewTcpSocket() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd) throw SocketException::FromErrno("socket");
    return fd;
}

std::vector<sockaddr_in> ResolveIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // No service is passed, so the addresses come back with port 0 and the caller fills in
    // sin_port.
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        // rc is a getaddrinfo code, not an errno value, hence gai_strerror for its text.
        throw SocketException("No such host is known (" + host + "): " + ::gai_strerror(rc), rc);
    }
    std::vector<sockaddr_in> addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address;
            std::memcpy(&address, a->ai_addr, sizeof address);
            addresses.push_back(address);
        }
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Switches the socket to non-blocking for the attempt and puts the old flags back afterwards. A
// negative cancelFd means no cancellation. The cancel descriptor is never read here, so once
// signalled it also cuts short later waits that use it.
bool ConnectWithin(int fd, const sockaddr_in& address, std::chrono::milliseconds timeout, int cancelFd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    bool connected = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        // The deadline is fixed once, so interrupted polls do not stretch the wait: with a timeout
        // of 5000 ms and a signal after 2000, the next poll gets at most 3000.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                errno = ETIMEDOUT;
                break;
            }
            pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
            const int ready = ::poll(p, cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                if (ready == 0) errno = ETIMEDOUT;
                break;
            }
            // Tested before the socket, so a cancel wins even if the connect finished in the same
            // poll. Without a cancelFd this entry is not polled and revents stays 0.
            if (p[1].revents != 0) {
                errno = ECANCELED;
                break;
            }
            int error = 0;
            socklen_t len = sizeof error;
            // A failed connect makes the socket writable too; only SO_ERROR tells it from success.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0) break;
            if (error != 0) {
                errno = error;
                break;
            }
            connected = true;
            break;
        }
    }
    // Restoring the flags may overwrite the errno that the caller reads.
    const int saved = errno;
    ::fcntl(fd, F_SETFL, flags);
    errno = saved;
    return connected;
}

// Returns only when all bytes are handed to the kernel. After a throw, part of them may already be
// out, so the stream can no longer be continued at a packet boundary.
void SendAll(int fd, std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SocketException::FromErrno("send");
        if (n == 0) throw SocketException("send: the connection accepts no more bytes", EPIPE);
        sent += static_cast<size_t>(n);
    }
}

void SetSendTimeout(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // The remainder goes in as microseconds: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace Ostrel::Net
