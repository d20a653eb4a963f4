#pragma once
// A record's body laid out by hand, for the baselines of the packer and send-path benchmarks: the
// fields in wire order, every integer little-endian, as is the host.
#include <cstdint>
#include <cstring>

#include "analytics/Framing.h"
#include "analytics/OstrelReq.h"

namespace benchhand {

// Writes r's body at p; returns the end of what was written.
inline uint8_t* PutRecordBody(const Ostrel::JsonMsg::OstrelReq& r, uint16_t channel, int32_t uid,
                              int32_t platform, uint8_t* p) {
    auto put = [&p](const void* src, size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    auto text = [&](uint16_t len, const Ostrel::JsonMsg::TextBytes& bytes) {
        put(&len, 2);
        put(bytes.data(), len);
    };
    text(r.eventIdLen, r.eventIdByte);
    put(&channel, 2);
    put(&uid, 4);
    put(&platform, 4);
    text(r.macLen, r.macByte);
    text(r.deviceModelLen, r.deviceModelByte);
    text(r.deviceSystemLen, r.deviceSystemByte);
    text(r.clientVersionLen, r.clientVersionByte);
    text(r.ipLen, r.ipByte);
    text(r.extraDataLen, r.extraDataByte);
    return p;
}

// Masks the body that ends at end and writes the header (main id 6, sub id 18); the packet length.
inline uint16_t MaskAndHead(Ostrel::Framing::SendBuffer& buf, const uint8_t* end) {
    const auto length = static_cast<uint16_t>(end - buf.data());
    for (uint8_t* b = buf.data() + Ostrel::MSG_HEAD_SIZE; b < end; ++b) *b ^= Ostrel::MSG_BODY_MASK;
    buf[0] = static_cast<uint8_t>(length & 0xFF);
    buf[1] = static_cast<uint8_t>((length >> 8) | Ostrel::MSG_LEN_FLAG);
    buf[2] = static_cast<uint8_t>(6 << 2);
    buf[3] = 18;
    return length;
}

}  // namespace benchhand
