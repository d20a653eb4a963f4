#pragma once
// The server's reply body: a fixed 11-byte part and a JSON status text in GB18030, with one reply
// class per sub id, and the status record read from that text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analytics/Packer.h"

namespace Ostrel::JsonMsg {

class Msg_Json_Resp : public Packer {
    OSTREL_TYPE(Msg_Json_Resp, "Ostrel.JsonMsg")

  public:
    static constexpr int32_t _SIZE = 1020;

    std::string ToString() const override;

    // Unpacks size body bytes that copy writes into a record that may have been unpacked before,
    // leaving it as a fresh record would be after the same unpack: fields that are not read are 0,
    // and so are the buffer past the bytes copied and json past the bytes read. The receive path
    // decodes every reply of a kind into one record this way, clearing only what an earlier reply
    // left behind.
    template <class Copy>
    void UnpackAfresh(int32_t size, Copy&& copy) {
        size = std::clamp(size, 0, BUF_SIZE);
        if (size < 1) {
            // nothing is read: the fields keep a fresh record's zeros (otherwise the body reads
            // every one of them)
            msgType = 0;
            msgId = kind = sourceId = 0;
            index = count = 0;
            jsonLen = 0;
        }
        if (bufUsed_ > size) std::memset(m_buf.data() + size, 0, static_cast<size_t>(bufUsed_ - size));
        bufUsed_ = size;
        struct ClearJsonTail {
            Msg_Json_Resp& r;
            ~ClearJsonTail() {
                // whatever the reader wrote lies below jsonLen, the reads past the copy being zeros
                const int32_t read = std::clamp<int32_t>(r.jsonLen, 0, MAX_STR_LEN);
                if (r.jsonUsed_ > read)
                    std::memset(r.json.data() + read, 0, static_cast<size_t>(r.jsonUsed_ - read));
                r.jsonUsed_ = read;
            }
        } clear{*this};
        // Unpack's steps; the hooks are final here, so these calls are the ones Unpack makes.
        m_offset = 0;
        if (size < 1) return;
        copy(std::span<uint8_t>(m_buf.data(), static_cast<size_t>(size)));
        unpackBegin();
        unpackMsgBody();
        unpackEnd();
    }

    uint8_t msgType = 0;
    uint16_t msgId = 0;
    uint16_t kind = 0;
    uint16_t sourceId = 0;
    uint8_t index = 0;
    uint8_t count = 0;
    int16_t jsonLen = 0;
    std::array<uint8_t, 1009> json{};

  protected:
    static constexpr int32_t MIN_MSG_LEN = 11;
    static constexpr int32_t MAX_STR_LEN = 1009;

    void unpackBegin() final { Packer::unpackBegin(); }
    void unpackMsgBody() final {
        if (m_offset >= 0 && m_offset <= BUF_SIZE - MIN_MSG_LEN) {
            // The fixed part lies inside the buffer: the same values and cursor as the seven
            // readers give, read in one go.
            const uint8_t* b = m_buf.data() + m_offset;
            msgType = b[0];
            msgId = static_cast<uint16_t>(b[1] | b[2] << 8);
            kind = static_cast<uint16_t>(b[3] | b[4] << 8);
            sourceId = static_cast<uint16_t>(b[5] | b[6] << 8);
            index = b[7];
            count = b[8];
            jsonLen = static_cast<int16_t>(b[9] | b[10] << 8);
            m_offset += MIN_MSG_LEN;
        } else {
            readFixedPart();
        }
        // Guarded by the buffer's end; a jsonLen above 1009 fails at json's end, never past it.
        unpackField(std::span<uint8_t>(json), static_cast<int32_t>(jsonLen));
    }
    void readFixedPart() {
        unpackField(msgType);
        unpackField(msgId);
        unpackField(kind);
        unpackField(sourceId);
        unpackField(index);
        unpackField(count);
        unpackField(jsonLen);
    }
    void unpackEnd() final { Packer::unpackEnd(); }

  private:
    int32_t bufUsed_ = BUF_SIZE;      // bytes of the buffer that may not be zero
    int32_t jsonUsed_ = MAX_STR_LEN;  // bytes of json that may not be zero
};

class Resp_BRLaunch : public Msg_Json_Resp {
    OSTREL_TYPE(Resp_BRLaunch, "Ostrel.JsonMsg")

  public:
    static constexpr int32_t _SIZE = 1020;
};

class Resp_BRButton : public Msg_Json_Resp {
    OSTREL_TYPE(Resp_BRButton, "Ostrel.JsonMsg")

  public:
    static constexpr int32_t _SIZE = 1020;
};

class Resp_HeartBeart : public Msg_Json_Resp {
    OSTREL_TYPE(Resp_HeartBeart, "Ostrel.JsonMsg")

  public:
    static constexpr int32_t _SIZE = 1020;
};

// The JSON status of a reply: {"status": n}.
class Resp_Json : public Object {
    OSTREL_TYPE(Resp_Json, "Ostrel.JsonMsg")

  public:
    int32_t status = 0;

    std::string ToString() const override;
};

void from_json(const nlohmann::json& j, Resp_Json& r);
void to_json(nlohmann::json& j, const Resp_Json& r);

}  // namespace Ostrel::JsonMsg
