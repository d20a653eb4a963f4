/*
 * Sends analytics records through the socket manager and remembers the latest launch record so
 * that it can still go out later. LaunchBurying keeps the record in LaunchInfo, tries to send it
 * and then waits for the outcome, while Burying builds a record, sends it and keeps nothing. One
 * mutex guards the slot's record together with its sent and sending flags. A successful claim must
 * be followed by Finish, or later claims are refused.
 */
#include "analytics/CommonFacade.h"

#include <chrono>

#include "analytics/CONSTANT.h"
#include "analytics/SocketManager.h"

namespace Ostrel::Common {

namespace detail {

LaunchSlot::Record LaunchSlot::Kept() const {
    std::lock_guard lock(mutex_);
    return record_;
}

bool LaunchSlot::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

// Leaves sending_ alone, because a send of the former record may still be under way and its own
// Finish ends it.
void LaunchSlot::Keep(Record record) {
    std::lock_guard lock(mutex_);
    record_ = std::move(record);
    sent_ = false;
}

bool LaunchSlot::TryClaim(const Record& record) {
    std::lock_guard lock(mutex_);
    // Records are compared by pointer, so a replaced record is refused even if the new one holds
    // equal fields.
    if (record != record_ || sent_ || sending_) return false;
    sending_ = true;
    return true;
}

LaunchSlot::Record LaunchSlot::ClaimUnsent() {
    std::lock_guard lock(mutex_);
    if (!record_ || sent_ || sending_) return nullptr;
    sending_ = true;
    return record_;
}

void LaunchSlot::Finish(const Record& record, bool sent) {
    {
        std::lock_guard lock(mutex_);
        sending_ = false;
        // If Keep or Clear changed the record during the send, the result belongs to the old one
        // and must not mark the new one.
        if (record == record_) sent_ = sent;
    }
    settled_.notify_all();
}

// Returns at once when nothing is being sent. After 30 seconds of waiting it gives sent_ as it
// then stands.
bool LaunchSlot::SettledSent() const {
    std::unique_lock lock(mutex_);
    // a send under way ends within its pause and its send time-out
    settled_.wait_for(lock, std::chrono::seconds(30), [this] { return !sending_; });
    return sent_;
}

void LaunchSlot::Clear() {
    std::lock_guard lock(mutex_);
    record_.reset();
    sent_ = false;
}

}  // namespace detail

namespace {

SocketManager& Manager() {
    SocketManager* manager = SocketManager::Instance();
    if (manager == nullptr) throw common::NullReferenceException();
    return *manager;
}

}  // namespace

void SetInfo(std::string_view mac) {
    MACHINE_NUMBER.store(std::string(mac));
}

void LaunchBurying(std::string_view eventId, std::string_view mac, uint16_t channel,
                   std::string_view deviceModel, std::string_view deviceSystem, int32_t uid, int32_t platform,
                   std::string_view ip, std::string_view clientVersion, std::string_view extra) {
    auto record = std::make_shared<JsonMsg::LaunchBRMsgReq>(eventId, mac, channel, deviceModel, deviceSystem,
                                                            uid, platform, ip, clientVersion, extra);
    // Kept before Manager() can throw, so the record is already in the slot when there is no
    // manager.
    LaunchInfo.Keep(record);
    {
        // The record is claimed only once the connection is found up, so that a connect completing
        // during the send pause lets the connect thread send it instead; either way it goes out once.
        detail::LaunchSend send{LaunchInfo, record};
        send.sent = Manager().Send(*record, JsonMsg::CONSTANT::ID_MAIN_SEND, JsonMsg::CONSTANT::ID_SUB_LAUNCH,
                                   [&] { return send.claimed = LaunchInfo.TryClaim(record); });
    }
    const bool result = LaunchInfo.SettledSent();
    Log->Info(std::string("LaunchBurying|SendLaunchInfoSuccess result = ") + (result ? "True" : "False"));
}

void Burying(std::string_view eventId, std::string_view mac, uint16_t channel, std::string_view deviceModel,
             std::string_view deviceSystem, int32_t uid, int32_t platform, std::string_view ip,
             std::string_view clientVersion, std::string_view extra) {
    JsonMsg::OstrelReq record(eventId, mac, channel, deviceModel, deviceSystem, uid, platform, ip,
                              clientVersion, extra);
    Manager().Send(record, JsonMsg::CONSTANT::ID_MAIN_SEND, JsonMsg::CONSTANT::ID_SUB_BR);
}

}  // namespace Ostrel::Common
