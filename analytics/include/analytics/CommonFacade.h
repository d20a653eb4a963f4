#pragma once
// The host's entry operations of the Common facade and the client-wide state that the socket
// manager reads: the machine number, the kept launch record with its sent flag, the one heartbeat
// record, and the client's enumerations. The logging fields of Common are in CommonLogging.h.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "analytics/CommonLogging.h"
#include "analytics/OstrelReq.h"

namespace Ostrel {

// Platform codes as the host passes them; the client sends the integer unchanged.
enum class EM_Platform : int32_t { Other = 0, Android = 1, Iphone = 2, HarmonyOS = 3 };
enum class EM_OstrelType : int32_t { Launch = 0, ButtonClick = 1, Event = 2, Msg = 3 };
enum class EM_NetType : int32_t { NONE = 0, WIFI = 1, DT2G = 2, DT3G = 3, DT4G = 4 };
enum class NetworkReachability : int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

namespace Common {

namespace detail {

// A text that one thread sets while others read it.
class TextSlot {
  public:
    std::string load() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void store(std::string text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

// The kept launch record and its sent flag. Two threads may want to send the record: the host's
// launch call and the connect thread after a connect. Whoever claims it first sends it; the other
// leaves it alone, so the server sees it at most once per launch call.
class LaunchSlot {
  public:
    using Record = std::shared_ptr<JsonMsg::LaunchBRMsgReq>;

    Record Kept() const;
    bool Sent() const;
    // Keeps record in place of any earlier one, not yet sent.
    void Keep(Record record);
    // Claims record for one send when it is still the kept one, unsent, and nobody is sending it.
    bool TryClaim(const Record& record);
    // The kept record, claimed, when there is one that is unsent and free; else nothing.
    Record ClaimUnsent();
    // Ends a claimed send; its result becomes the flag while record is still the kept one.
    void Finish(const Record& record, bool sent);
    // The flag once no send of the kept record is under way (waits a bounded time for one).
    bool SettledSent() const;
    // Back to the start of the process: no record, flag false. For tests.
    void Clear();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    Record record_;
    bool sent_ = false;
    bool sending_ = false;
};

// One send of a launch record: when it was claimed, its result (false if it threw) ends the claim.
struct LaunchSend {
    LaunchSlot& slot;
    LaunchSlot::Record record;
    bool claimed = false;
    bool sent = false;

    LaunchSend(LaunchSlot& s, LaunchSlot::Record r, bool alreadyClaimed = false)
        : slot(s), record(std::move(r)), claimed(alreadyClaimed) {}
    LaunchSend(const LaunchSend&) = delete;
    LaunchSend& operator=(const LaunchSend&) = delete;
    ~LaunchSend() {
        if (claimed) slot.Finish(record, sent);
    }
};

}  // namespace detail

// The machine number given by SetInfo; read by the JSON requests.
inline detail::TextSlot MACHINE_NUMBER;

// The launch record of the last LaunchBurying, kept for the resend after a connect.
inline detail::LaunchSlot LaunchInfo;
inline std::shared_ptr<JsonMsg::LaunchBRMsgReq> LaunchInfoBRMsg() {
    return LaunchInfo.Kept();
}
inline bool SendLaunchInfoSuccess() {
    return LaunchInfo.Sent();
}

// The one heartbeat record, packed only by the heartbeat thread.
inline JsonMsg::HeartBeatReq HeartBeatReqMsg;

void SetInfo(std::string_view mac);

// Builds, keeps and sends the launch record (main id 6, sub id 17). A record that finds no
// connection is sent by the connect thread after the next successful connect. Blocks the caller for
// at least the send pause.
void LaunchBurying(std::string_view eventId, std::string_view mac, uint16_t channel,
                   std::string_view deviceModel, std::string_view deviceSystem, int32_t uid, int32_t platform,
                   std::string_view ip, std::string_view clientVersion, std::string_view extra);

// Builds and sends one event record (main id 6, sub id 18); without a live connection it is lost.
void Burying(std::string_view eventId, std::string_view mac, uint16_t channel, std::string_view deviceModel,
             std::string_view deviceSystem, int32_t uid, int32_t platform, std::string_view ip,
             std::string_view clientVersion, std::string_view extra);

}  // namespace Common
}  // namespace Ostrel
