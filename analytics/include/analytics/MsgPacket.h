#pragma once
// The packet assembler: keeps the received stream in a ring, cuts whole packets out of it,
// unmasks each body, decodes the reply that its sub id selects and logs its JSON status.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "analytics/JsonUtils.h"
#include "analytics/MsgRingQueue.h"
#include "analytics/Msg_Json_Resp.h"
#include "analytics/TextUtils.h"
#include "analytics/TypeInfo.h"

namespace Ostrel {

class MsgPacket {
  public:
    static constexpr int32_t RING_CAPACITY = 12288;  // 12 packets of the largest accepted length
    static constexpr int32_t MSG_PKT_NOT_ENOUGH = -1;
    static constexpr int32_t MSG_PKT_UNKNOWN = -2;

    enum class MsgInfoResult : int32_t {
        Normal = 0,     // one packet taken, the ring is now empty
        NotEnough = 1,  // the packet at the start is incomplete; nothing taken
        TooMany = 2,    // one packet taken, more bytes remain
        Empty = 3,      // empty ring, or its start is no packet the client accepts; nothing taken
    };

    explicit MsgPacket(std::optional<std::span<const uint8_t>> data = std::nullopt, int32_t len = 0);

    int32_t realLen() const { return m_buf.UsedSize(); }
    void Append(std::span<const uint8_t> data, int32_t len) { m_buf.Enqueue(data, len); }
    // Takes at most one packet off the ring.
    MsgInfoResult GetMsgInfo(uint8_t& idMain, uint8_t& idSub, std::shared_ptr<Object>& obj);
    // Takes every complete packet: their count, MSG_PKT_NOT_ENOUGH when the ring ends in an
    // incomplete packet. An unacceptable packet clears the whole ring.
    int32_t Unpack();
    // GB18030 bytes (up to the first NUL) read as JSON into a T; nothing when they are not one.
    template <class T>
    static JsonResult<T> Parse(std::span<const uint8_t> data) {
        // The text ends at the first NUL (no GB18030 sequence holds a 0 byte), so the zero padding
        // of a fixed-size field is never decoded.
        const auto nul = std::find(data.begin(), data.end(), uint8_t{0});
        return JsonUtils::ToObject<T>(
            Utils::GBKBytesToUtf8String(data.first(static_cast<size_t>(nul - data.begin()))));
    }

    void ClearBuf() { m_buf.Clear(); }
    std::string GetBufInfo() const { return m_buf.ToString(); }
    std::string ToString() const;

    std::string mInfoUnpacking;

  private:
    // The record of one reply class that every reply of its sub id is decoded into, as long as
    // nobody else holds it (a caller of GetMsgInfo, a logger that kept it): then a new one is made.
    struct ReplySlot {
        int32_t size = 0;  // Utils::SizeOfStruct of the class: the body bytes that are unpacked at most
        std::shared_ptr<JsonMsg::Msg_Json_Resp> (*make)() = nullptr;
        std::shared_ptr<JsonMsg::Msg_Json_Resp> record;
        bool handedOut = false;  // record has been given to someone who may keep it
    };

    // Takes at most one packet, as GetMsgInfo; slot is the one whose record holds the decoded
    // reply (null in it when none could be made), or null when no packet was taken.
    MsgInfoResult Take(uint8_t& idMain, uint8_t& idSub, ReplySlot*& slot);
    ReplySlot* ReplyClass(uint8_t idSub);
    // The reply of slot's class decoded from the packet of `length` bytes at storage index `at`,
    // unmasked on its way out of the ring; null when no record could be made.
    JsonMsg::Msg_Json_Resp* Decode(ReplySlot& slot, int32_t at, int32_t length);

    MsgRingQueue m_buf{RING_CAPACITY};
    ReplySlot launchReply_, buttonReply_, heartbeatReply_;
};

}  // namespace Ostrel
