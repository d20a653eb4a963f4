#include "app/StopGuard.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "app/ExitStatus.h"
#include "framework/HostLog.h"
#include "script/Budget.h"

namespace app {

namespace {

// The guard's wake-up pipe: the signal handler writes kStop, the program's end kDone. The write
// end is taken out before it is closed, so that a late signal writes to no other file.
int gRead = -1;
std::atomic<int> gWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr char kStop = 's';
constexpr char kDone = 'd';

// How long the error line may take: the logger's lock may be held by the main thread.
constexpr std::chrono::milliseconds kLogWait{250};

void Write(char c) {
    const int saved = errno;
    const int fd = gWrite.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
    }
    errno = saved;
}

// Reads what the pipe holds within `timeoutMs` (-1: no limit): whether the program is done, and
// whether a stop came.
bool Wait(int timeoutMs, bool& stop) {
    pollfd p{gRead, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    char bytes[16];
    const ssize_t n = ::read(gRead, bytes, sizeof bytes);
    bool done = false;
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == kDone) done = true;
        if (bytes[i] == kStop) stop = true;
    }
    return done;
}

}  // namespace

StopGuard::StopGuard() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "stop guard pipe");
    gRead = fds[0];
    gWrite.store(fds[1]);
    thread_ = std::thread([this] { Run(); });
    script::SetUnreachedHandler(&StopGuard::EndUnreached);
}

StopGuard::~StopGuard() {
    script::SetUnreachedHandler(nullptr);
    Write(kDone);
    thread_.join();
    ::close(gWrite.exchange(-1));
    ::close(gRead);
    gRead = -1;
}

void StopGuard::Notify() {
    Write(kStop);
}

void StopGuard::Run() {
    using Clock = std::chrono::steady_clock;
    bool stop = false;
    while (!stop) {
        if (Wait(-1, stop)) return;
    }
    const auto deadline = Clock::now() + kGrace;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        if (Wait(static_cast<int>(left.count()) + 1, stop)) return;
    }
    EndUnreached("the program did not end within 1.5 s of the stop request");
}

void StopGuard::EndUnreached(const char* why) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    auto logged = std::make_shared<std::atomic<bool>>(false);
    std::thread([line = "the program ends on its own with exit status " + std::to_string(kExitStopUnreached) +
                        ": " + why,
                 logged] {
        framework::HostLog::Error(line);
        logged->store(true);
    }).detach();
    const auto until = std::chrono::steady_clock::now() + kLogWait;
    while (!logged->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::_exit(kExitStopUnreached);
}

}  // namespace app
