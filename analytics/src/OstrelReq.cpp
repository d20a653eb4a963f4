#include "analytics/OstrelReq.h"

#include "analytics/TextUtils.h"
#include "common/Format.h"

namespace Ostrel::JsonMsg {
namespace {

void Convert(std::string_view text, uint16_t cap, ByteArray& bytes, uint16_t& len) {
    bytes = Utils::Utf8StringToGBKBytes(text, cap, len);
}

}  // namespace

OstrelReq::OstrelReq(std::string_view eventId, std::string_view mac, uint16_t channel_,
                     std::string_view deviceModel, std::string_view deviceSystem, int32_t uid_,
                     int32_t platform_, std::string_view ip, std::string_view clientVersion,
                     std::string_view extra)
    : channel(channel_), uid(uid_), platform(platform_) {
    const std::string_view texts[GivenCount] = {eventId, mac,           deviceModel, deviceSystem,
                                                ip,      clientVersion, extra};
    size_t total = 0;
    for (std::string_view t : texts) total += t.size();
    given_.reserve(total);
    for (int i = 0; i < GivenCount; ++i) {
        given_ += texts[i];
        givenEnd_[static_cast<size_t>(i)] = static_cast<uint32_t>(given_.size());
    }
    Convert(extra, EXTRA_CAP, extraDataByte, extraDataLen);
    Convert(eventId, EVENT_ID_CAP, eventIdByte, eventIdLen);
    Convert(mac, MAC_CAP, macByte, macLen);
    Convert(deviceModel, DEVICE_MODEL_CAP, deviceModelByte, deviceModelLen);
    Convert(deviceSystem, DEVICE_SYSTEM_CAP, deviceSystemByte, deviceSystemLen);
    Convert(clientVersion, CLIENT_VERSION_CAP, clientVersionByte, clientVersionLen);
    Convert(ip, IP_CAP, ipByte, ipLen);
}

std::string_view OstrelReq::given(Given which) const {
    const uint32_t begin = which == EventId ? 0 : givenEnd_[static_cast<size_t>(which) - 1];
    return std::string_view(given_).substr(begin, givenEnd_[static_cast<size_t>(which)] - begin);
}

std::string OstrelReq::ToString() const {
    return common::Format(
        "eventId={0},mac={1},channel={2},deviceModel={3},deviceSystem={4},uid={5},ip={6},clientVer={7},extra="
        "{8}",
        given(EventId), given(Mac), channel, given(DeviceModel), given(DeviceSystem), uid, given(Ip),
        given(ClientVersion), given(Extra));
}

inline void OstrelReq::packText(uint16_t len, const ByteArray& bytes) {
    packField(len);
    packField(std::span<const uint8_t>(bytes));
}

// Wire order, which is neither the constructor's order nor the declaration order.
void OstrelReq::packMsgBody() {
    packText(eventIdLen, eventIdByte);
    packField(channel);
    packField(uid);
    packField(platform);
    packText(macLen, macByte);
    packText(deviceModelLen, deviceModelByte);
    packText(deviceSystemLen, deviceSystemByte);
    packText(clientVersionLen, clientVersionByte);
    packText(ipLen, ipByte);
    packText(extraDataLen, extraDataByte);
}

}  // namespace Ostrel::JsonMsg
