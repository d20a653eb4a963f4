#pragma once
// The client program's side of the tracking client: the command-line options of the tracking
// fields, and the host that runs the calling order at start (machine number, logger, connect,
// launch record "1001") and closes the connection at quit. Every tracking call runs on the host's
// own thread, in the order asked, so that the send pause of a record never holds up a frame.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analytics/Logger.h"

namespace app::tracking {

struct TrackingOptions {
    std::string host = "127.0.0.1";
    int32_t port = 9090;
    std::string machineNumber;  // default: "headless-" and the host name
    uint16_t channel = 0;
    std::string deviceModel = "headless";
    std::string deviceSystem;  // default: the kernel's name and release
    int32_t uid = 0;
    int32_t platform = 0;  // EM_Platform: a number or Other, Android, Iphone, HarmonyOS
    std::string ip = "127.0.0.1";
    std::string clientVersion = "1.0.0";
};

// Takes the tracking options ("--tracking-host H", "--tracking-port N", "--machine-number M",
// "--channel N", "--device-model T", "--device-system T", "--uid N", "--platform P", "--ip A",
// "--client-version V"; also "--name=value") out of args and leaves every other argument in place,
// in order. A missing or bad value raises common::ArgumentException naming the option.
TrackingOptions TakeTrackingOptions(std::vector<std::string>& args);
void PrintTrackingHelp(std::ostream& out);

class TrackingHost {
  public:
    static constexpr std::string_view kLaunchEventId = "1001";
    // Calls waiting beyond this many are dropped: a record that cannot go out soon is lost anyway.
    static constexpr size_t kMaxPendingCalls = 1024;

    // logger: the program's adapter to its host logger; level: the threshold (EXCEPTION unless the
    // program asks for more).
    TrackingHost(TrackingOptions options, std::shared_ptr<Ostrel::ILogger> logger,
                 Ostrel::EM_LOG_LEVEL level = Ostrel::EM_LOG_LEVEL::EXCEPTION);
    TrackingHost(const TrackingHost&) = delete;
    TrackingHost& operator=(const TrackingHost&) = delete;
    // Quits when started and not yet quit.
    ~TrackingHost();

    // Starts the host's thread with the start of the calling order (machine number, logger, connect,
    // launch record, which goes out as soon as the connection is up) and returns at once.
    void Start();
    // One tracked action with its event id and extra text, sent on the host's thread; lost while
    // the connection is down.
    void Track(std::string_view eventId, std::string_view extra = "");
    // Drops the calls still queued (saying how many on the program's logger, "tracking: quit
    // dropped N queued calls"), lets the call under way end, closes the connection for good and
    // waits (at most closeWait) for the close to finish; then ends the host's thread and detaches
    // the program's logger so that nothing is logged to it after quit.
    void Quit(std::chrono::milliseconds closeWait = std::chrono::milliseconds(1000));

    const TrackingOptions& options() const { return options_; }

  private:
    void Post(std::function<void()> call);
    void RunCalls();

    TrackingOptions options_;
    std::shared_ptr<Ostrel::ILogger> logger_;
    Ostrel::EM_LOG_LEVEL level_;
    bool started_ = false;
    bool quit_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    bool ending_ = false;  // no call comes after those queued
    std::thread thread_;
};

}  // namespace app::tracking
