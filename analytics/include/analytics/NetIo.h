#pragma once
// The few POSIX socket steps that the tracking client and its loopback collector share: a socket
// error kind, an owned descriptor, IPv4 name resolution, a send that writes every byte.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Errors.h"

namespace Ostrel::Net {

// A failed socket or resolver call; code is the errno (or the resolver's EAI_ code for a name).
class SocketException : public common::Exception {
  public:
    SocketException(const std::string& what, int code) : common::Exception(what), code_(code) {}
    const char* KindName() const noexcept override { return "SocketException"; }
    int Code() const noexcept { return code_; }

    // what, then the text of the current errno.
    static SocketException FromErrno(std::string_view what);

  private:
    int code_;
};

// Owns one descriptor and closes it exactly once.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// A new IPv4 TCP stream socket (close-on-exec).
UniqueFd NewTcpSocket();

// The IPv4 addresses of host in the resolver's order; a host given as an address resolves to itself.
// A name that does not resolve raises a SocketException.
std::vector<sockaddr_in> ResolveIPv4(const std::string& host);

// The dotted text of an address ("127.0.0.1").
std::string AddressText(const sockaddr_in& address);

// Connects fd to address within timeout. False when the peer refuses, the time runs out or cancelFd
// (when given) becomes readable (errno tells which: ECANCELED for the last); fd stays blocking
// either way.
bool ConnectWithin(int fd, const sockaddr_in& address, std::chrono::milliseconds timeout, int cancelFd = -1);

// Writes every byte: partial sends continue, EINTR retries, MSG_NOSIGNAL keeps a dead peer from
// raising SIGPIPE. Anything short of all bytes raises a SocketException.
void SendAll(int fd, std::span<const uint8_t> bytes);

// Bounds every blocking send on fd.
void SetSendTimeout(int fd, std::chrono::milliseconds timeout);

}  // namespace Ostrel::Net
