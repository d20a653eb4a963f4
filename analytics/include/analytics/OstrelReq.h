#pragma once
// The launch and event record that the client sends, and the heartbeat.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "analytics/Packer.h"

namespace Ostrel::JsonMsg {

// One tracked action. Its seven texts travel in GB18030, cut at the first NUL and to their byte
// caps; the log text `content` shows them as given.
class OstrelReq : public Packer {
    OSTREL_TYPE(OstrelReq, "Ostrel.JsonMsg")

  public:
    static constexpr uint16_t EXTRA_CAP = 480;
    static constexpr uint16_t EVENT_ID_CAP = 32;
    static constexpr uint16_t MAC_CAP = 255;
    static constexpr uint16_t DEVICE_MODEL_CAP = 64;
    static constexpr uint16_t DEVICE_SYSTEM_CAP = 32;
    static constexpr uint16_t CLIENT_VERSION_CAP = 32;
    static constexpr uint16_t IP_CAP = 32;

    OstrelReq(std::string_view eventId, std::string_view mac, uint16_t channel, std::string_view deviceModel,
              std::string_view deviceSystem, int32_t uid, int32_t platform, std::string_view ip,
              std::string_view clientVersion, std::string_view extra);

    // The record's log text: eventId, mac, channel, deviceModel, deviceSystem, uid, ip,
    // clientVersion and extra as given, before any cut or conversion.
    std::string ToString() const override;

    uint16_t extraDataLen = 0;
    ByteArray extraDataByte;
    uint16_t deviceModelLen = 0;
    ByteArray deviceModelByte;
    uint16_t deviceSystemLen = 0;
    ByteArray deviceSystemByte;
    uint16_t clientVersionLen = 0;
    ByteArray clientVersionByte;
    uint16_t macLen = 0;
    ByteArray macByte;
    uint16_t ipLen = 0;
    ByteArray ipByte;
    uint16_t eventIdLen = 0;
    ByteArray eventIdByte;

  protected:
    void packMsgBody() override;

  private:
    // A text's 16-bit byte length, then its bytes.
    void packText(uint16_t len, const ByteArray& bytes);

    enum Given { EventId, Mac, DeviceModel, DeviceSystem, Ip, ClientVersion, Extra, GivenCount };
    std::string_view given(Given which) const;

    uint16_t channel;
    int32_t uid;
    int32_t platform;
    // The seven texts as given, one after the other: the log text is made of them only when it is
    // asked for (below the log threshold, never).
    std::string given_;
    std::array<uint32_t, GivenCount> givenEnd_{};
};

// The launch record: the bytes of an OstrelReq, kept and resent by type.
class LaunchBRMsgReq : public OstrelReq {
    OSTREL_TYPE(LaunchBRMsgReq, "Ostrel.JsonMsg")

  public:
    using OstrelReq::OstrelReq;
};

// The heartbeat: one byte, always 0.
class HeartBeatReq : public Packer {
    OSTREL_TYPE(HeartBeatReq, "Ostrel.JsonMsg")

  public:
    uint8_t heart = 0;

  protected:
    void packMsgBody() override { packField(heart); }
};

}  // namespace Ostrel::JsonMsg
