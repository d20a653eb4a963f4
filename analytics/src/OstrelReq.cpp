#include "analytics/OstrelReq.h"

#include <cstring>

#include "analytics/TextUtils.h"
#include "common/Format.h"

namespace Ostrel::JsonMsg {

OstrelReq::OstrelReq(std::string_view eventId, std::string_view mac, uint16_t channel_,
                     std::string_view deviceModel, std::string_view deviceSystem, int32_t uid_,
                     int32_t platform_, std::string_view ip, std::string_view clientVersion,
                     std::string_view extra)
    : channel(channel_), uid(uid_), platform(platform_) {
    const std::string_view texts[GivenCount] = {eventId, mac,           deviceModel, deviceSystem,
                                                ip,      clientVersion, extra};
    size_t givenSize = 0;
    for (std::string_view t : texts) givenSize += t.size();

    // Converted in the order extra, eventId, mac, deviceModel, deviceSystem, clientVersion, ip, each
    // cut to its cap, into scratch of the largest total; then everything is stored at once.
    struct Conversion {
        std::string_view text;
        uint16_t cap;
        TextBytes& bytes;
        uint16_t& len;
    };
    const Conversion conversions[] = {
        {extra, EXTRA_CAP, extraDataByte, extraDataLen},
        {eventId, EVENT_ID_CAP, eventIdByte, eventIdLen},
        {mac, MAC_CAP, macByte, macLen},
        {deviceModel, DEVICE_MODEL_CAP, deviceModelByte, deviceModelLen},
        {deviceSystem, DEVICE_SYSTEM_CAP, deviceSystemByte, deviceSystemLen},
        {clientVersion, CLIENT_VERSION_CAP, clientVersionByte, clientVersionLen},
        {ip, IP_CAP, ipByte, ipLen},
    };
    constexpr size_t kCaps = EXTRA_CAP + EVENT_ID_CAP + MAC_CAP + DEVICE_MODEL_CAP + DEVICE_SYSTEM_CAP +
                             CLIENT_VERSION_CAP + IP_CAP;
    std::array<uint8_t, kCaps> converted;
    size_t convertedSize = 0;
    for (const Conversion& c : conversions) {
        Utils::Utf8StringToGBKBytes(c.text, std::span<uint8_t>(converted).subspan(convertedSize, c.cap),
                                    c.len);
        convertedSize += c.len;
    }

    const size_t total = givenSize + convertedSize;
    if (total == 0) return;
    auto storage = std::make_shared_for_overwrite<uint8_t[]>(total);
    uint8_t* out = storage.get();
    for (size_t i = 0; i < GivenCount; ++i) {
        if (!texts[i].empty()) std::memcpy(out, texts[i].data(), texts[i].size());
        out += texts[i].size();
        givenEnd_[i] = static_cast<uint32_t>(out - storage.get());
    }
    if (convertedSize > 0) std::memcpy(out, converted.data(), convertedSize);
    for (const Conversion& c : conversions) {
        c.bytes = TextBytes(out, c.len);
        out += c.len;
    }
    storage_ = std::move(storage);
}

std::string_view OstrelReq::given(Given which) const {
    const uint32_t begin = which == EventId ? 0 : givenEnd_[static_cast<size_t>(which) - 1];
    if (givenEnd_[static_cast<size_t>(which)] == begin) return {};
    return std::string_view(reinterpret_cast<const char*>(storage_.get()) + begin,
                            givenEnd_[static_cast<size_t>(which)] - begin);
}

std::string OstrelReq::ToString() const {
    return common::Format(
        "eventId={0},mac={1},channel={2},deviceModel={3},deviceSystem={4},uid={5},ip={6},clientVer={7},extra="
        "{8}",
        given(EventId), given(Mac), channel, given(DeviceModel), given(DeviceSystem), uid, given(Ip),
        given(ClientVersion), given(Extra));
}

inline void OstrelReq::packText(uint16_t len, const TextBytes& bytes) {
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
