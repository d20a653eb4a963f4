/*
 * Waits on a thread of its own for a stop signal or for the program's end, and ends the process
 * when the second does not follow the first in time. The constructor blocks the signals, opens the
 * descriptors and then starts Run, which polls both. The destructor writes to the pipe, which
 * makes Run return. EndUnreached is the way out for a missed deadline and for the script layer,
 * which gets it as its handler.
 */
#include "app/StopGuard.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/ExitStatus.h"
#include "framework/HostLog.h"
#include "script/Budget.h"

namespace app {

namespace {

// How long the error line may take: the logger's lock may be held by the main thread.
constexpr std::chrono::milliseconds kLogWait{250};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

StopGuard::StopGuard(std::atomic<bool>& stop) : stop_(stop) {
    const sigset_t set = StopSignals();
    // Blocked before the signalfd exists: an unblocked signal would take its default action and
    // end the process at once.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) Fail("stop guard: blocking the stop signals");
    signals_ = common::UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC));
    if (!signals_) Fail("stop guard: signalfd");
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0) Fail("stop guard: pipe");
    doneRead_ = common::UniqueFd(done[0]);
    doneWrite_ = common::UniqueFd(done[1]);
    // Started once the descriptors are set, since Run polls them from its first pass.
    thread_ = std::thread([this] { Run(); });
    script::SetUnreachedHandler(&StopGuard::EndUnreached);
}

StopGuard::~StopGuard() {
    script::SetUnreachedHandler(nullptr);
    const char done = 'd';
    [[maybe_unused]] const ssize_t n = ::write(doneWrite_.get(), &done, 1);
    // Joined before the members go: Run still uses the descriptors, and destroying a joinable
    // thread calls std::terminate.
    thread_.join();
}

void StopGuard::Run() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) break;
            // The cast cuts fractions off; one more millisecond keeps poll from waking just before
            // the deadline.
            timeout = static_cast<int>(left.count()) + 1;
        }
        pollfd fds[2] = {{signals_.get(), POLLIN, 0}, {doneRead_.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // Looked at first, so a program that has ended wins over a signal that arrives with it.
        if (fds[1].revents != 0) return;
        if (fds[0].revents != 0) {
            signalfd_siginfo info{};
            // Takes the signal out, or the next poll would return at once.
            [[maybe_unused]] const ssize_t n = ::read(signals_.get(), &info, sizeof info);
            stop_.store(true);
            script::RequestStop();  // a script call that is running ends within the watchdog's tick
            // A second request does not extend the time.
            if (!deadline) deadline = Clock::now() + kGrace;
        }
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
    // With the 1.5 s of grace this makes 1.75 s at most. _exit then runs no destructors or exit
    // handlers, which could wait for a stuck main thread.
    const auto until = std::chrono::steady_clock::now() + kLogWait;
    while (!logged->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::_exit(kExitStopUnreached);
}

}  // namespace app
