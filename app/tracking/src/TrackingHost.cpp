/*
 * Takes the tracking options out of the command line and turns the program's calls into closures
 * that one worker thread runs in order. The start closure passes on the machine number and logger,
 * connects and sends the launch record; each tracked action is another closure built from the same
 * options. The queue and its ending flag share one mutex, but the started and quit flags do not,
 * so starting, quitting and destruction must not overlap. Quitting swaps the queue for a single
 * close call, joins the worker and then detaches the logger.
 */
#include "app_tracking/TrackingHost.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>

#include "analytics/CommonFacade.h"
#include "analytics/SocketManager.h"
#include "common/Errors.h"

namespace app::tracking {
namespace {

// Parses into long long whatever T is, so that the range check sees the real value: "70000" for a
// uint16_t is refused by max instead of wrapping to 4464.
template <class T>
T Number(std::string_view option, std::string_view text, T min, T max) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses a tail: "1.5" stops at the point. Empty text, a leading plus or space,
    // and a value beyond long long set ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw common::ArgumentException(std::string(option) + " takes a number from " + std::to_string(min) +
                                        " to " + std::to_string(max) + ", not \"" + std::string(text) + "\"");
    }
    return static_cast<T>(value);
}

// A name's place in the array is its number, so "Iphone" gives 2 and reordering the names changes
// what is sent. Matching is case-sensitive.
int32_t Platform(std::string_view text) {
    constexpr std::string_view names[] = {"Other", "Android", "Iphone", "HarmonyOS"};
    for (int32_t i = 0; i < 4; ++i)
        if (text == names[i]) return i;
    try {
        return Number<int32_t>("--platform", text, INT32_MIN, INT32_MAX);
    } catch (const common::ArgumentException&) {
        // Refused with what --help lists.
        throw common::ArgumentException(
            "--platform takes Other, Android, Iphone, HarmonyOS or a number, not \"" + std::string(text) +
            "\"");
    }
}

std::string DefaultMachineNumber() {
    char name[256] = {};
    // One byte less than the array is offered, so the last stays zero and a cut name is still
    // terminated.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "headless";
    return std::string("headless-") + name;
}

std::string DefaultDeviceSystem() {
    utsname u{};
    if (::uname(&u) != 0) return "";
    return std::string(u.sysname) + " " + u.release;
}

}  // namespace

// The setters write into o, and args is replaced only after the whole loop, so a throw leaves the
// caller's list as it was. An option given twice keeps its last value.
TrackingOptions TakeTrackingOptions(std::vector<std::string>& args) {
    TrackingOptions o;
    o.machineNumber = DefaultMachineNumber();
    o.deviceSystem = DefaultDeviceSystem();
    const std::pair<std::string_view, std::function<void(const std::string&)>> setters[] = {
        {"--tracking-host",
         [&](const std::string& v) {
             if (v.empty()) throw common::ArgumentException("--tracking-host takes a host name");
             o.host = v;
         }},
        {"--tracking-port",
         [&](const std::string& v) { o.port = Number<int32_t>("--tracking-port", v, 1, 65535); }},
        {"--machine-number", [&](const std::string& v) { o.machineNumber = v; }},
        {"--channel", [&](const std::string& v) { o.channel = Number<uint16_t>("--channel", v, 0, 65535); }},
        {"--device-model", [&](const std::string& v) { o.deviceModel = v; }},
        {"--device-system", [&](const std::string& v) { o.deviceSystem = v; }},
        {"--uid", [&](const std::string& v) { o.uid = Number<int32_t>("--uid", v, INT32_MIN, INT32_MAX); }},
        {"--platform", [&](const std::string& v) { o.platform = Platform(v); }},
        {"--ip", [&](const std::string& v) { o.ip = v; }},
        {"--client-version", [&](const std::string& v) { o.clientVersion = v; }},
    };
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t eq = arg.find('=');
        // Without an equals sign eq is npos and the whole argument is the name.
        // "--tracking-port=9191" has eq at 15, so its value starts at 16.
        const std::string_view name = std::string_view(arg).substr(0, eq);
        const auto* setter = std::find_if(std::begin(setters), std::end(setters),
                                          [&](const auto& s) { return s.first == name; });
        if (setter == std::end(setters)) {
            rest.push_back(arg);
            continue;
        }
        if (eq != std::string::npos) {
            setter->second(arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, which lets "--uid -4" work;
            // the increment keeps the loop from reading it as an option.
            setter->second(args[++i]);
        } else {
            throw common::ArgumentException(std::string(name) + " needs a value");
        }
    }
    args = std::move(rest);
    return o;
}

// The defaults are written out by hand here and must change together with those in TrackingOptions
// and the two default functions.
void PrintTrackingHelp(std::ostream& out) {
    out << "Tracking:\n"
           "  --tracking-host HOST      tracking server (default 127.0.0.1)\n"
           "  --tracking-port N         its port (default 9090)\n"
           "  --machine-number TEXT     machine number (default headless-<host name>)\n"
           "  --channel N               distribution channel, 0 to 65535 (default 0)\n"
           "  --device-model TEXT       device model (default headless)\n"
           "  --device-system TEXT      operating system (default the kernel's name and release)\n"
           "  --uid N                   user id (default 0)\n"
           "  --platform P              Other, Android, Iphone, HarmonyOS or a number (default Other)\n"
           "  --ip ADDRESS              the client's address as reported (default 127.0.0.1)\n"
           "  --client-version TEXT     client version (default 1.0.0)\n";
}

TrackingHost::TrackingHost(TrackingOptions options, std::shared_ptr<Ostrel::ILogger> logger,
                           Ostrel::EM_LOG_LEVEL level)
    : options_(std::move(options)), logger_(std::move(logger)), level_(level) {}

TrackingHost::~TrackingHost() {
    // Destroying a std::thread that is still joinable ends the program, so a started host has to
    // be joined first.
    if (started_ && !quit_) Quit();
}

void TrackingHost::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        if (ending_ || calls_.size() >= kMaxPendingCalls) return;
        calls_.push_back(std::move(call));
    }
    wake_.notify_one();
}

void TrackingHost::RunCalls() {
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !calls_.empty(); });
            // Empty here means that ending_ ended the wait. Calls still queued are run first, so
            // the close call is not skipped.
            if (calls_.empty()) return;
            // Moved out so that the call runs without the lock; otherwise Post and Quit would wait
            // for as long as it takes.
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        try {
            call();
        } catch (const std::exception& e) {
            // Tracking is best effort: a failed call ends neither this thread nor the program.
            if (logger_) logger_->Error(std::string("tracking: ") + e.what(), {});
        }
    }
}

void TrackingHost::Start() {
    // started_ is never cleared, so a second Start does nothing, even after Quit.
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { RunCalls(); });
    Post([this] {
        const auto& o = options_;
        Ostrel::Common::SetInfo(o.machineNumber);
        Ostrel::Common::SetLogger(logger_, level_);
        Ostrel::SocketManager* manager = Ostrel::SocketManager::Instance();
        if (manager == nullptr) throw common::NullReferenceException();
        manager->Connect(o.host, o.port);
        Ostrel::Common::LaunchBurying(kLaunchEventId, o.machineNumber, o.channel, o.deviceModel,
                                      o.deviceSystem, o.uid, o.platform, o.ip, o.clientVersion, "");
    });
}

void TrackingHost::Track(std::string_view eventId, std::string_view extra) {
    // Both texts are copied because the caller's views may be gone when the call runs. Capturing
    // this relies on Quit joining the thread.
    Post([this, eventId = std::string(eventId), extra = std::string(extra)] {
        const auto& o = options_;
        Ostrel::Common::Burying(eventId, o.machineNumber, o.channel, o.deviceModel, o.deviceSystem, o.uid,
                                o.platform, o.ip, o.clientVersion, extra);
    });
}

void TrackingHost::Quit(std::chrono::milliseconds closeWait) {
    if (quit_ || !started_) return;
    quit_ = true;
    // A queued call takes a send pause or more; hundreds of them would hold the quit for minutes.
    // They are dropped, and the close comes next, after the call under way.
    std::deque<std::function<void()>> dropped;
    {
        // The swap, the close call and ending_ share one lock, so a Track from another thread is
        // either among the dropped calls or refused by Post, never queued behind the close.
        std::lock_guard lock(mutex_);
        dropped.swap(calls_);
        calls_.push_back([closeWait] {
            if (Ostrel::SocketManager* manager = Ostrel::SocketManager::Instance()) {
                manager->Close();
                manager->WaitClosed(closeWait);
            }
        });
        ending_ = true;
    }
    wake_.notify_one();
    // Logged before the join and on the caller's thread, so the logger may be called from both
    // threads at once.
    if (!dropped.empty() && logger_)
        logger_->Warning("tracking: quit dropped " + std::to_string(dropped.size()) + " queued calls", {});
    dropped.clear();
    thread_.join();
    // Comes after the join so that lines logged during the close still reach the program's logger.
    Ostrel::Common::SetLogger(nullptr, level_);
}

}  // namespace app::tracking
