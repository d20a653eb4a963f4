/*
 * Builds one analytics event record and writes its body. The constructor formats the log text,
 * then converts each text to GBK bytes within its own cap, so packing only copies ready values.
 * The packing hook then writes the numbers as they are and each text behind its 16-bit length.
 */
#include "analytics/OstrelReq.h"

#include "analytics/TextUtils.h"
#include "common/Format.h"

namespace Ostrel::JsonMsg {
namespace {

// Fills both outputs together; the length must stay paired with its bytes, since packText writes
// the two side by side.
void Convert(std::string_view text, uint16_t cap, ByteArray& bytes, uint16_t& len) {
    bytes = Utils::Utf8StringToGBKBytes(text, cap, len);
}

}  // namespace

OstrelReq::OstrelReq(std::string_view eventId, std::string_view mac, uint16_t channel_,
                     std::string_view deviceModel, std::string_view deviceSystem, int32_t uid_,
                     int32_t platform_, std::string_view ip, std::string_view clientVersion,
                     std::string_view extra)
    : channel(channel_), uid(uid_), platform(platform_) {
    // The log text shows the texts as given, before any cut or conversion.
    content = common::Format(
        "eventId={0},mac={1},channel={2},deviceModel={3},deviceSystem={4},uid={5},ip={6},clientVer={7},extra="
        "{8}",
        eventId, mac, channel, deviceModel, deviceSystem, uid, ip, clientVersion, extra);
    // The order of these conversions has no effect on the packet, as each fills its own pair of
    // members.
    Convert(extra, EXTRA_CAP, extraDataByte, extraDataLen);
    Convert(eventId, EVENT_ID_CAP, eventIdByte, eventIdLen);
    Convert(mac, MAC_CAP, macByte, macLen);
    Convert(deviceModel, DEVICE_MODEL_CAP, deviceModelByte, deviceModelLen);
    Convert(deviceSystem, DEVICE_SYSTEM_CAP, deviceSystemByte, deviceSystemLen);
    Convert(clientVersion, CLIENT_VERSION_CAP, clientVersionByte, clientVersionLen);
    Convert(ip, IP_CAP, ipByte, ipLen);
}

inline void OstrelReq::packText(uint16_t len, const ByteArray& bytes) {
    // The length goes first, so that a reader knows where the text ends before it meets the next
    // field.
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
