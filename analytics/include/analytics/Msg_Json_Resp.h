#pragma once
// The server's reply body: a fixed 11-byte part and a JSON status text in GB18030, with one reply
// class per sub id, and the status record read from that text.
#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analytics/Packer.h"

namespace Ostrel::JsonMsg {

class Msg_Json_Resp : public Packer {
    OSTREL_TYPE(Msg_Json_Resp, "Ostrel.JsonMsg")

  public:
    static constexpr int32_t _SIZE = 1020;

    std::string ToString() const override;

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

    void unpackMsgBody() override;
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
