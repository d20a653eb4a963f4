#pragma once
// Requests that carry a tracking event as JSON text inside a packed message: the event requests,
// their variants with an extra `expand` member, the connection check, and the wrapper that packs a
// request's JSON bytes. The live road sends the packed records of OstrelReq.h instead.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analytics/JsonUtils.h"
#include "analytics/Packer.h"

namespace Ostrel::JsonMsg {

// A JSON request. None of its own fields goes into the JSON text.
class Json_Req_Base : public Object, public IJsonWritable {
  public:
    static constexpr int32_t byteLenth = 1018;  // the byte cap of sCmd

    uint8_t ID_MAIN = 0;
    uint8_t ID_SUB = 0;
    std::string JsonStr;
    int32_t iCmdLen = 0;
    ByteArray sCmd;

    // The qualified class name.
    std::string TAG() const { return GetType().FullName(); }
    // The JSON text; empty before Serialize.
    std::string ToString() const override { return JsonStr; }

    // JsonStr from the members of the actual class; sCmd its GB18030 bytes cut to 1018, iCmdLen their
    // count. A failure (logged by JsonUtils) leaves all three empty.
    void Serialize();
};

class ReqBRMsg_Base : public Json_Req_Base {
    OSTREL_TYPE(ReqBRMsg_Base, "Ostrel.JsonMsg")

  public:
    // Takes the machine number current now; a later SetInfo does not change this request.
    ReqBRMsg_Base(uint32_t uid, int32_t viewId, int32_t moduleId, std::string des);

    int32_t brType = 0;  // 1 button, 2 event, 3 message
    int32_t viewId = 0;
    int32_t moduleId = 0;
    std::string des;
    uint32_t uid = 0;
    std::string mac;

    void WriteJson(nlohmann::json& j) const override;
};

class ReqButtonBRMsg : public ReqBRMsg_Base {
    OSTREL_TYPE(ReqButtonBRMsg, "Ostrel.JsonMsg")

  public:
    ReqButtonBRMsg(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t btnId, std::string des);

    int32_t btnId = 0;

    void WriteJson(nlohmann::json& j) const override;
};

class ReqEventBRMsg : public ReqBRMsg_Base {
    OSTREL_TYPE(ReqEventBRMsg, "Ostrel.JsonMsg")

  public:
    ReqEventBRMsg(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t eventId, int32_t fromViewId,
                  std::string des);

    int32_t eventId = 0;
    int32_t fromViewId = 0;

    void WriteJson(nlohmann::json& j) const override;
};

class ReqMsgBRMsg : public ReqBRMsg_Base {
    OSTREL_TYPE(ReqMsgBRMsg, "Ostrel.JsonMsg")

  public:
    ReqMsgBRMsg(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t msgId, std::string des);

    int32_t msgId = 0;

    void WriteJson(nlohmann::json& j) const override;
};

// The variants with an `expand` member of type T, written as T's JSON form. C++ cannot give a class
// and a template one name, so these carry a T suffix; their runtime name is the generic one
// ("ReqButtonBRMsg`1").
#define OSTREL_GENERIC_TYPE(Class, Name)                                               \
  public:                                                                              \
    static const ::Ostrel::TypeInfo& StaticType() {                                    \
        return ::Ostrel::detail::ClassTypeInfo<Class<T>>("Ostrel.JsonMsg", Name "`1"); \
    }                                                                                  \
    const ::Ostrel::TypeInfo& GetType() const override {                               \
        return StaticType();                                                           \
    }

template <class T, class Base>
class ReqExpand : public Base {
  public:
    template <class... A>
    explicit ReqExpand(T data, A&&... baseArgs)
        : Base(std::forward<A>(baseArgs)...), expand(std::move(data)) {}

    T expand;

    void WriteJson(nlohmann::json& j) const override {
        Base::WriteJson(j);
        j["expand"] = expand;
    }
};

template <class T>
class ReqButtonBRMsgT : public ReqExpand<T, ReqButtonBRMsg> {
    OSTREL_GENERIC_TYPE(ReqButtonBRMsgT, "ReqButtonBRMsg")

  public:
    ReqButtonBRMsgT(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t btnId, std::string des, T data)
        : ReqExpand<T, ReqButtonBRMsg>(std::move(data), uid, viewId, moduleId, btnId, std::move(des)) {}
};

template <class T>
class ReqEventBRMsgT : public ReqExpand<T, ReqEventBRMsg> {
    OSTREL_GENERIC_TYPE(ReqEventBRMsgT, "ReqEventBRMsg")

  public:
    ReqEventBRMsgT(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t eventId, int32_t fromViewId,
                   std::string des, T data)
        : ReqExpand<T, ReqEventBRMsg>(std::move(data), uid, viewId, moduleId, eventId, fromViewId,
                                      std::move(des)) {}
};

template <class T>
class ReqMsgBRMsgT : public ReqExpand<T, ReqMsgBRMsg> {
    OSTREL_GENERIC_TYPE(ReqMsgBRMsgT, "ReqMsgBRMsg")

  public:
    ReqMsgBRMsgT(uint32_t uid, int32_t viewId, int32_t moduleId, int32_t msgId, std::string des, T data)
        : ReqExpand<T, ReqMsgBRMsg>(std::move(data), uid, viewId, moduleId, msgId, std::move(des)) {}
};

#undef OSTREL_GENERIC_TYPE

// The connection check: {"key":"check"} under the heartbeat's ids.
class CheckConnect : public Json_Req_Base {
    OSTREL_TYPE(CheckConnect, "Ostrel.JsonMsg")

  public:
    CheckConnect();

    std::string key = "check";

    void WriteJson(nlohmann::json& j) const override;
};

enum class EM_JsonReqMsgType : uint16_t {
    None = 0,
    Launch = 1,
    ButtonClick = 2,
    Event = 3,
    Msg = 4,
    HeartBeat = 10
};

// A JSON request packed as msgType (2), msgID (4), iCmdLen (2, signed), then the JSON bytes. At most
// 1016 JSON bytes fit the message buffer; more fail the pack with an argument error.
class Msg_Json_Req : public Packer {
    OSTREL_TYPE(Msg_Json_Req, "Ostrel.JsonMsg")

  public:
    // Serializes msg; a missing msg is a null-reference error.
    Msg_Json_Req(EM_JsonReqMsgType type, Json_Req_Base* msg, uint16_t mid);

    uint16_t msgType = 0;
    uint32_t msgID = 0;
    int16_t iCmdLen = 0;
    ByteArray sCmd;

    std::string ToString() const override { return json; }

  protected:
    void packMsgBody() override;

  private:
    std::string json;
};

}  // namespace Ostrel::JsonMsg
