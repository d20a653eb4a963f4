#include "analytics/MsgPacket.h"

#include "analytics/CommonLogging.h"
#include "analytics/Framing.h"
#include "common/Format.h"

namespace Ostrel {

using JsonMsg::CONSTANT;

namespace {

template <class Reply>
std::shared_ptr<JsonMsg::Msg_Json_Resp> MakeReply() {
    return std::make_shared<Reply>();
}

}  // namespace

MsgPacket::MsgPacket(std::optional<std::span<const uint8_t>> data, int32_t len)
    : launchReply_{Utils::SizeOfStruct(JsonMsg::Resp_BRLaunch::StaticType()),
                   &MakeReply<JsonMsg::Resp_BRLaunch>, nullptr},
      buttonReply_{Utils::SizeOfStruct(JsonMsg::Resp_BRButton::StaticType()),
                   &MakeReply<JsonMsg::Resp_BRButton>, nullptr},
      heartbeatReply_{Utils::SizeOfStruct(JsonMsg::Resp_HeartBeart::StaticType()),
                      &MakeReply<JsonMsg::Resp_HeartBeart>, nullptr} {
    if (data) Append(*data, len);
}

inline MsgPacket::ReplySlot* MsgPacket::ReplyClass(uint8_t idSub) {
    switch (idSub) {
        case CONSTANT::ID_SUB_LAUNCH:
            return &launchReply_;
        case CONSTANT::ID_SUB_HEART_BEAT:
            return &heartbeatReply_;
        case CONSTANT::ID_SUB_BR:
            return &buttonReply_;
        default:
            return nullptr;
    }
}

// What Packer::CreateObject does for the reply's class, over the packet's body in the ring (from
// storage index `at`), with the body unmasked as it is copied into the record.
inline JsonMsg::Msg_Json_Resp* MsgPacket::Decode(ReplySlot& slot, int32_t at, int32_t length) {
    int64_t size = slot.size;
    size = std::min<int64_t>(size, length - MSG_HEAD_SIZE);
    if (size >= MsgUnknownPacker::BUF_SIZE) size = MsgUnknownPacker::BUF_SIZE;
    std::shared_ptr<JsonMsg::Msg_Json_Resp>& record = slot.record;
    if (!record || (slot.handedOut && record.use_count() > 1)) {
        record.reset();
        try {
            record = slot.make();
        } catch (const std::exception& e) {
            Common::Log->Exception("CreateObject(exception) ==> {0}", e, std::shared_ptr<Object>());
            return nullptr;
        }
    }
    slot.handedOut = false;
    try {
        const int32_t body = at + MSG_HEAD_SIZE;
        record->UnpackAfresh(static_cast<int32_t>(size), [this, body](std::span<uint8_t> out) {
            m_buf.CopyOut(body, out, Framing::BodyMask());
        });
    } catch (const std::exception& e) {
        slot.handedOut = true;  // the logger may keep it
        Common::Log->Exception("CreateObject(exception) ==> {0}", e, std::shared_ptr<Object>(record));
    }
    return record.get();
}

MsgPacket::MsgInfoResult MsgPacket::Take(uint8_t& idMain, uint8_t& idSub, ReplySlot*& slot) {
    slot = nullptr;
    const int32_t used = m_buf.UsedSize();
    if (used < 1) return MsgInfoResult::Empty;
    if (used < MSG_HEAD_SIZE) return MsgInfoResult::NotEnough;
    const uint8_t* head = m_buf.Contiguous(MSG_HEAD_SIZE);
    uint8_t wrapped[MSG_HEAD_SIZE];
    if (head == nullptr) {
        for (int32_t i = 0; i < MSG_HEAD_SIZE; ++i) wrapped[i] = m_buf.Peek(i);
        head = wrapped;
    }
    const PacketHeader h = Framing::ReadHeader(head[0], head[1], head[2], head[3]);
    // A length shorter than the header is as corrupt as one above the largest packet: both are
    // discarded, so reassembly always moves on.
    if (h.length > MAX_PACKET_LEN || h.length < MSG_HEAD_SIZE) return MsgInfoResult::Empty;
    if (h.length > used) return MsgInfoResult::NotEnough;
    if (h.length > m_buf.Capacity()) return MsgInfoResult::NotEnough;
    idMain = h.mainId;
    idSub = h.subId;
    if (Common::Logs(EM_LOG_LEVEL::VERBOSE)) Common::Log->Verbose("mainID:{0},idSub:{1}", idMain, idSub);

    ReplySlot* reply = ReplyClass(idSub);
    const int32_t at = m_buf.IdxStart();
    if (reply == nullptr) {
        // A packet that is not taken is unmasked where it lies.
        m_buf.XorRange(at + MSG_HEAD_SIZE, h.length - MSG_HEAD_SIZE, Framing::BodyMask());
        return MsgInfoResult::Empty;
    }
    // Taken off first; its bytes stay where they are until the next Append.
    m_buf.Drop(h.length);
    JsonMsg::Msg_Json_Resp* record = Decode(*reply, at, h.length);
    slot = reply;

    // The reply is parsed only for its log line.
    if (Common::Logs(EM_LOG_LEVEL::VERBOSE)) {
        if (record != nullptr) {
            Common::Log->Verbose("Receive| {0}", Parse<JsonMsg::Resp_Json>(record->json));
        } else {
            Common::Log->Verbose("Receive| obj({0}) is not Msg_Json_Resp", std::shared_ptr<Object>());
        }
    }
    return m_buf.UsedSize() == 0 ? MsgInfoResult::Normal : MsgInfoResult::TooMany;
}

MsgPacket::MsgInfoResult MsgPacket::GetMsgInfo(uint8_t& idMain, uint8_t& idSub,
                                               std::shared_ptr<Object>& obj) {
    obj = nullptr;
    ReplySlot* slot = nullptr;
    const MsgInfoResult result = Take(idMain, idSub, slot);
    // The caller holds the record now: the next reply of its kind goes into a new one.
    if (slot != nullptr) {
        obj = slot->record;
        slot->handedOut = true;
    }
    return result;
}

int32_t MsgPacket::Unpack() {
    int32_t counter = 0;
    uint8_t idMain = 0;
    uint8_t idSub = 0;
    ReplySlot* slot = nullptr;
    // Each TooMany has taken at least a header's bytes, so the loop ends.
    for (;;) {
        switch (Take(idMain, idSub, slot)) {
            case MsgInfoResult::Normal:
                return counter + 1;
            case MsgInfoResult::TooMany:
                ++counter;
                break;
            case MsgInfoResult::Empty:
                m_buf.Clear();
                return counter;
            case MsgInfoResult::NotEnough:
                return MSG_PKT_NOT_ENOUGH;
            default:
                return MSG_PKT_UNKNOWN;
        }
    }
}

std::string MsgPacket::ToString() const {
    return common::Format("MsgPacket: IdxStart={0}, IdxEnd={1}, realLen={2}", m_buf.IdxStart(),
                          m_buf.IdxEnd(), realLen());
}

}  // namespace Ostrel
