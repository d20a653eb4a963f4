/*
 * Cuts framed packets out of the byte queue m_buf and turns each body into a reply object. Unpack
 * calls GetMsgInfo until the queue is drained, unusable or ends in a partial packet. GetMsgInfo
 * reads the header, unmasks the body in place, dequeues the packet and has Packer build the reply
 * type chosen by the sub id.
 */
#include "analytics/MsgPacket.h"

#include "analytics/CommonLogging.h"
#include "analytics/Framing.h"
#include "analytics/Msg_Json_Resp.h"
#include "common/Format.h"

namespace Ostrel {

using JsonMsg::CONSTANT;

MsgPacket::MsgPacket(std::optional<std::span<const uint8_t>> data, int32_t len) {
    if (data) Append(*data, len);
}

const TypeInfo* MsgPacket::ReplyClass(uint8_t idSub) {
    switch (idSub) {
        case CONSTANT::ID_SUB_LAUNCH:
            return &JsonMsg::Resp_BRLaunch::StaticType();
        case CONSTANT::ID_SUB_HEART_BEAT:
            return &JsonMsg::Resp_HeartBeart::StaticType();
        case CONSTANT::ID_SUB_BR:
            return &JsonMsg::Resp_BRButton::StaticType();
        default:
            return nullptr;
    }
}

// obj is null on return unless a whole packet was taken; the two ids are written only once the
// header's length has passed its checks.
MsgPacket::MsgInfoResult MsgPacket::GetMsgInfo(uint8_t& idMain, uint8_t& idSub,
                                               std::shared_ptr<Object>& obj) {
    obj = nullptr;
    const int32_t used = m_buf.UsedSize();
    if (used < 1) return MsgInfoResult::Empty;
    if (used < MSG_HEAD_SIZE) return MsgInfoResult::NotEnough;
    const int32_t s = m_buf.IdxStart();
    const PacketHeader h = Framing::ReadHeader(m_buf[s], m_buf[s + 1], m_buf[s + 2], m_buf[s + 3]);
    // A length shorter than the header is as corrupt as one above the largest packet: both are
    // discarded, so reassembly always moves on.
    if (h.length > MAX_PACKET_LEN || h.length < MSG_HEAD_SIZE) return MsgInfoResult::Empty;
    if (h.length > used) return MsgInfoResult::NotEnough;
    if (h.length > m_buf.Capacity()) return MsgInfoResult::NotEnough;
    idMain = h.mainId;
    idSub = h.subId;
    Common::Log->Verbose("mainID:{0},idSub:{1}", idMain, idSub);
    // Unmasking waits until the whole packet is queued. XOR undoes itself, so a partial packet
    // unmasked now would be masked again on the next try.
    m_buf.XorRange(s + MSG_HEAD_SIZE, h.length - MSG_HEAD_SIZE, Framing::BodyMask());

    const TypeInfo* reply = ReplyClass(idSub);
    // An unknown sub id gives Empty, on which Unpack clears the whole queue, with whatever stands
    // behind this packet.
    if (reply == nullptr) return MsgInfoResult::Empty;
    // The copy keeps its header, so the body starts at MSG_HEAD_SIZE in the call below.
    const ByteArray packet = m_buf.Dequeue(h.length, false);
    obj = Packer::CreateObject(*reply, packet, MSG_HEAD_SIZE);

    // The reply is parsed only for its log line.
    if (Common::Logs(EM_LOG_LEVEL::VERBOSE)) {
        if (auto resp = std::dynamic_pointer_cast<JsonMsg::Msg_Json_Resp>(obj)) {
            Common::Log->Verbose("Receive| {0}", Parse<JsonMsg::Resp_Json>(resp->json));
        } else {
            Common::Log->Verbose("Receive| obj({0}) is not Msg_Json_Resp", obj);
        }
    }
    return m_buf.UsedSize() == 0 ? MsgInfoResult::Normal : MsgInfoResult::TooMany;
}

int32_t MsgPacket::Unpack() {
    int32_t counter = 0;
    uint8_t idMain = 0;
    uint8_t idSub = 0;
    std::shared_ptr<Object> obj;
    // Each TooMany has taken at least a header's bytes, so the loop ends.
    for (;;) {
        switch (GetMsgInfo(idMain, idSub, obj)) {
            case MsgInfoResult::Normal:
                // Normal is the last packet and still has to be counted: with three whole packets,
                // two TooMany results bring counter to 2 and this returns 3.
                return counter + 1;
            case MsgInfoResult::TooMany:
                ++counter;
                break;
            case MsgInfoResult::Empty:
                m_buf.Clear();
                return counter;
            case MsgInfoResult::NotEnough:
                // The partial packet stays queued for the next Append. With one and a half packets
                // queued, the first is decoded, yet the result is this code and not 1.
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
