#include "analytics/Framing.h"

#include <cstring>

namespace Ostrel {

uint16_t Framing::FrameBody(const std::optional<ByteArray>& body, uint8_t mainId, uint8_t subId,
                            SendBuffer& buf) {
    const uint16_t packetLen = PlaceBody(body, mainId, subId, buf);
    MaskPacket(buf, packetLen);
    return packetLen;
}

uint16_t Framing::PlaceBody(const std::optional<ByteArray>& body, uint8_t mainId, uint8_t subId,
                            SendBuffer& buf) {
    return PlaceBody(body ? std::span<const uint8_t>(*body) : std::span<const uint8_t>(), mainId, subId, buf);
}

uint16_t Framing::PlaceBody(std::span<const uint8_t> body, uint8_t mainId, uint8_t subId, SendBuffer& buf) {
    const size_t n = body.size();
    // Checked ahead of the first write, so a body that is too long leaves buf as it was.
    if (n > static_cast<size_t>(MAX_BODY_LEN))
        throw common::ArgumentException("Destination array was not long enough.");
    // the same bytes as zeroing the whole buffer first, written once
    if (n > 0) std::memcpy(buf.data() + MSG_HEAD_SIZE, body.data(), n);
    std::memset(buf.data() + MSG_HEAD_SIZE + n, 0, buf.size() - MSG_HEAD_SIZE - n);
    const auto packetLen = static_cast<uint16_t>(n + MSG_HEAD_SIZE);
    WriteHeader(packetLen, mainId, subId, std::span<uint8_t, 4>(buf.data(), 4));
    return packetLen;
}

void Framing::MaskPacket(SendBuffer& buf, uint16_t packetLen) {
    // packetLen must be at least MSG_HEAD_SIZE, otherwise the difference is negative and turns
    // into a huge count.
    MaskBody(std::span<uint8_t>(buf).subspan(MSG_HEAD_SIZE, packetLen - MSG_HEAD_SIZE));
}

void Framing::WriteHeader(uint16_t packetLen, uint8_t mainId, uint8_t subId, std::span<uint8_t, 4> header) {
    // Low byte first: a length of 300 (0x012C) puts 0x2C here and 0x01 with the flag in the next
    // byte. ReadHeader drops the top bit again.
    header[0] = static_cast<uint8_t>(packetLen & 0xFF);
    header[1] = static_cast<uint8_t>((packetLen >> 8) | MSG_LEN_FLAG);
    // Only the low six bits of mainId survive the shift: 5 is stored as 20 and read back as 5, but
    // 64 is stored as 0.
    header[2] = static_cast<uint8_t>(mainId << 2);
    header[3] = subId;
}

void Framing::MaskBody(std::span<uint8_t> body, uint8_t mask) {
    // XOR undoes itself, so a second pass with the same mask restores the body.
    for (uint8_t& b : body) b ^= mask;
}

}  // namespace Ostrel
