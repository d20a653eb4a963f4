#pragma once
// The 4-byte packet header and the body mask, the same in both directions:
//   byte 0: length bits 0-7; byte 1: length bits 8-14, bit 7 MSG_LEN_FLAG;
//   byte 2: main id << 2; byte 3: sub id; then the body, each byte XOR-ed with the mask.
// The length counts the whole packet, header included; no packet is longer than 1024 bytes.
// The loopback tracking collector includes this header too, so both ends share one definition.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "analytics/CONSTANT.h"
#include "analytics/MsgUnknownPacker.h"
#include "analytics/Packer.h"

namespace Ostrel {

// The body mask that the tracking server speaks. It only obscures the body; it protects nothing.
inline constexpr uint8_t MSG_BODY_MASK = 0xA5;
inline constexpr uint8_t MSG_LEN_FLAG = 0x80;
inline constexpr int32_t MSG_HEAD_SIZE = JsonMsg::CONSTANT::MSG_HEAD_SIZE;
inline constexpr int32_t MAX_PACKET_LEN = JsonMsg::CONSTANT::MAX_MSG_LEN;
inline constexpr int32_t MAX_BODY_LEN = MAX_PACKET_LEN - MSG_HEAD_SIZE;

struct PacketHeader {
    uint16_t length = 0;  // MSG_LEN_FLAG dropped
    uint8_t mainId = 0;   // the two low bits of byte 2 are ignored
    uint8_t subId = 0;
};

class Framing {
  public:
    using SendBuffer = std::array<uint8_t, MAX_PACKET_LEN>;

    // The mask in use; a host whose server speaks another value sets it before connecting.
    static uint8_t BodyMask() { return mask_.load(std::memory_order_relaxed); }
    static void SetBodyMask(uint8_t mask) { mask_.store(mask, std::memory_order_relaxed); }

    // Frames a body into buf (zeroed first) and returns the packet length. No body gives a bare
    // header. A body above 1020 bytes raises an argument error and leaves buf untouched.
    static uint16_t FrameBody(const std::optional<ByteArray>& body, uint8_t mainId, uint8_t subId,
                              SendBuffer& buf);
    // The record's bytes (those of Utils::StructToBytes) framed as above.
    template <class Record>
    static uint16_t Frame(Record& record, uint8_t mainId, uint8_t subId, SendBuffer& buf) {
        const uint16_t packetLen = Place(record, mainId, subId, buf);
        MaskPacket(buf, packetLen);
        return packetLen;
    }
    // Frame in two steps, for a sender that acts between them: the header and the body as it is,
    // then the mask over the body of the packet placed.
    static uint16_t PlaceBody(const std::optional<ByteArray>& body, uint8_t mainId, uint8_t subId,
                              SendBuffer& buf);
    static uint16_t PlaceBody(std::span<const uint8_t> body, uint8_t mainId, uint8_t subId, SendBuffer& buf);
    template <class Record>
    static uint16_t Place(Record& record, uint8_t mainId, uint8_t subId, SendBuffer& buf) {
        if constexpr (std::is_base_of_v<Packer, Record>) {
            // A message packs into its own buffer, which is copied into the frame once.
            int32_t bodyLen = 0;
            const auto& packed = record.Pack(bodyLen);
            return PlaceBody(std::span<const uint8_t>(packed.data(), static_cast<size_t>(bodyLen)), mainId,
                             subId, buf);
        } else {
            return PlaceBody(Utils::StructToBytes(record), mainId, subId, buf);
        }
    }
    static void MaskPacket(SendBuffer& buf, uint16_t packetLen);

    static void WriteHeader(uint16_t packetLen, uint8_t mainId, uint8_t subId, std::span<uint8_t, 4> header);
    static PacketHeader ReadHeader(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        PacketHeader h;
        h.length = static_cast<uint16_t>(((b1 & 0x7F) << 8) | b0);
        h.mainId = static_cast<uint8_t>(b2 >> 2);
        h.subId = b3;
        return h;
    }
    // XOR with the mask; applying it twice gives the bytes back.
    static void MaskBody(std::span<uint8_t> body, uint8_t mask = BodyMask());

  private:
    static inline std::atomic<uint8_t> mask_{MSG_BODY_MASK};
};

}  // namespace Ostrel
