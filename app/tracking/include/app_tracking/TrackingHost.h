#pragma once
// The client program's side of the tracking client: the command-line options of the tracking
// fields, and the host that runs the calling order at start (machine number, logger, connect,
// launch record "1001") and closes the connection at quit.
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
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

    // logger: the program's adapter to its host logger; level: the threshold (EXCEPTION unless the
    // program asks for more).
    TrackingHost(TrackingOptions options, std::shared_ptr<Ostrel::ILogger> logger,
                 Ostrel::EM_LOG_LEVEL level = Ostrel::EM_LOG_LEVEL::EXCEPTION);
    TrackingHost(const TrackingHost&) = delete;
    TrackingHost& operator=(const TrackingHost&) = delete;
    // Quits when started and not yet quit.
    ~TrackingHost();

    // The start of the calling order; connects on the client's own thread and asks for the launch
    // record, which goes out as soon as the connection is up. Blocks for the send pause (50 ms).
    void Start();
    // One tracked action with its event id and extra text; lost while the connection is down.
    void Track(std::string_view eventId, std::string_view extra = "");
    // Closes the connection for good, waits (at most closeWait) for the close to finish, then
    // detaches the program's logger so that nothing is logged to it after quit.
    void Quit(std::chrono::milliseconds closeWait = std::chrono::milliseconds(1000));

    const TrackingOptions& options() const { return options_; }

  private:
    TrackingOptions options_;
    std::shared_ptr<Ostrel::ILogger> logger_;
    Ostrel::EM_LOG_LEVEL level_;
    bool started_ = false;
    bool quit_ = false;
};

}  // namespace app::tracking
