/*
 * Builds the JSON messages for the socket and wraps them for packing. Each message type writes its
 * fields in WriteJson, which Serialize turns into JsonStr and then into the encoded bytes in sCmd.
 * Msg_Json_Req runs that step on the message it is given, takes over the results and packs them
 * behind a type, an id and a length.
 */
#include "analytics/JsonReq.h"

#include "analytics/CONSTANT.h"
#include "analytics/CommonFacade.h"
#include "analytics/TextUtils.h"

namespace Ostrel::JsonMsg {

void Json_Req_Base::Serialize() {
    JsonStr = JsonUtils::ToJson(static_cast<const IJsonWritable&>(*this));
    // Encodes the JsonStr set just above, so the two steps cannot be swapped.
    sCmd = Utils::Utf8StringToGBKBytes(JsonStr, byteLenth, iCmdLen);
}

ReqBRMsg_Base::ReqBRMsg_Base(uint32_t uid_, int32_t viewId_, int32_t moduleId_, std::string des_)
    : viewId(viewId_),
      moduleId(moduleId_),
      des(std::move(des_)),
      uid(uid_),
      mac(Common::MACHINE_NUMBER.load()) {
    // The machine number was read during construction, so a SetInfo call made later does not reach
    // this message.
    ID_MAIN = CONSTANT::ID_MAIN_SEND;
    ID_SUB = CONSTANT::ID_SUB_BR;
}

void ReqBRMsg_Base::WriteJson(nlohmann::json& j) const {
    j["brType"] = brType;
    j["viewId"] = viewId;
    j["moduleId"] = moduleId;
    j["des"] = des;
    j["uid"] = uid;
    j["mac"] = mac;
}

ReqButtonBRMsg::ReqButtonBRMsg(uint32_t uid_, int32_t viewId_, int32_t moduleId_, int32_t btnId_,
                               std::string des_)
    : ReqBRMsg_Base(uid_, viewId_, moduleId_, std::move(des_)), btnId(btnId_) {
    // brType belongs to the base class, so it cannot be set in the initializer list. Button
    // messages carry 1, event messages 2 and msg messages 3.
    brType = 1;
}

void ReqButtonBRMsg::WriteJson(nlohmann::json& j) const {
    // The base fields come from the base method; without this call the JSON would hold btnId
    // alone.
    ReqBRMsg_Base::WriteJson(j);
    j["btnId"] = btnId;
}

ReqEventBRMsg::ReqEventBRMsg(uint32_t uid_, int32_t viewId_, int32_t moduleId_, int32_t eventId_,
                             int32_t fromViewId_, std::string des_)
    : ReqBRMsg_Base(uid_, viewId_, moduleId_, std::move(des_)), eventId(eventId_), fromViewId(fromViewId_) {
    brType = 2;
}

void ReqEventBRMsg::WriteJson(nlohmann::json& j) const {
    ReqBRMsg_Base::WriteJson(j);
    j["eventId"] = eventId;
    j["fromViewId"] = fromViewId;
}

ReqMsgBRMsg::ReqMsgBRMsg(uint32_t uid_, int32_t viewId_, int32_t moduleId_, int32_t msgId_, std::string des_)
    : ReqBRMsg_Base(uid_, viewId_, moduleId_, std::move(des_)), msgId(msgId_) {
    brType = 3;
}

void ReqMsgBRMsg::WriteJson(nlohmann::json& j) const {
    ReqBRMsg_Base::WriteJson(j);
    j["msgId"] = msgId;
}

CheckConnect::CheckConnect() {
    ID_MAIN = CONSTANT::ID_MAIN_SEND;
    ID_SUB = CONSTANT::ID_SUB_HEART_BEAT;
}

void CheckConnect::WriteJson(nlohmann::json& j) const {
    j["key"] = key;
}

Msg_Json_Req::Msg_Json_Req(EM_JsonReqMsgType type, Json_Req_Base* msg, uint16_t mid)
    : msgType(static_cast<uint16_t>(type)), msgID(mid) {
    if (msg == nullptr) throw common::NullReferenceException();
    // Must run before the lines below, which read the length and bytes it produces. The message is
    // not deleted here, so it remains the caller's.
    msg->Serialize();
    iCmdLen = static_cast<int16_t>(msg->iCmdLen);
    sCmd = msg->sCmd;
    json = msg->ToString();
}

void Msg_Json_Req::packMsgBody() {
    // The call order is the layout of the body: the length goes ahead of the bytes it describes.
    packField(msgType);
    packField(msgID);
    packField(iCmdLen);
    packField(std::span<const uint8_t>(sCmd));
}

}  // namespace Ostrel::JsonMsg
