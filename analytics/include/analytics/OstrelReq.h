#pragma once
// The launch and event record that the client sends, and the heartbeat.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analytics/Packer.h"

namespace Ostrel::JsonMsg {

// A text's bytes in a record: read-only, held in storage that the record shares with its copies
// (one allocation for all seven texts). It reads, compares and iterates like a byte array.
class TextBytes {
  public:
    using value_type = uint8_t;
    using size_type = size_t;
    using iterator = const uint8_t*;
    using const_iterator = const uint8_t*;

    TextBytes() = default;
    TextBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    uint8_t operator[](size_t i) const { return data_[i]; }
    uint8_t front() const { return data_[0]; }
    uint8_t back() const { return data_[size_ - 1]; }
    operator std::span<const uint8_t>() const { return {data_, size_}; }
    ByteArray ToArray() const { return ByteArray(begin(), end()); }

    friend bool operator==(const TextBytes& a, const TextBytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TextBytes& a, const ByteArray& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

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
    TextBytes extraDataByte;
    uint16_t deviceModelLen = 0;
    TextBytes deviceModelByte;
    uint16_t deviceSystemLen = 0;
    TextBytes deviceSystemByte;
    uint16_t clientVersionLen = 0;
    TextBytes clientVersionByte;
    uint16_t macLen = 0;
    TextBytes macByte;
    uint16_t ipLen = 0;
    TextBytes ipByte;
    uint16_t eventIdLen = 0;
    TextBytes eventIdByte;

  protected:
    void packMsgBody() override;

  private:
    // A text's 16-bit byte length, then its bytes.
    void packText(uint16_t len, const TextBytes& bytes);

    enum Given { EventId, Mac, DeviceModel, DeviceSystem, Ip, ClientVersion, Extra, GivenCount };
    std::string_view given(Given which) const;

    uint16_t channel;
    int32_t uid;
    int32_t platform;
    // The seven texts as given, one after the other (the log text is made of them only when it is
    // asked for: below the log threshold, never), then the seven converted texts.
    std::shared_ptr<const uint8_t[]> storage_;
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
