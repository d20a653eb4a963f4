/*
 * Turns the JSON reply record and its parsed status object into text, and maps the status object
 * to and from JSON. The parsed form holds just the status, so other keys are dropped on reading
 * and do not come back on writing.
 */
#include "analytics/Msg_Json_Resp.h"

#include <nlohmann/json.hpp>

#include "analytics/CommonLogging.h"
#include "common/Format.h"

namespace Ostrel::JsonMsg {

std::string Msg_Json_Resp::ToString() const {
    try {
        // {9} is the buffer as an object: its type's description, never its content.
        return common::Format(
            "{0}, MsgType: {1}({2}), MsgId: {3}, Kind: {4}, SourceId: {5}, Index: {6}, Count: {7}, JsonLen: "
            "{8}, "
            "Json: {9}",
            GetType().FullName(), "", msgType, msgId, kind, sourceId, index, count, jsonLen,
            common::Bytes(json.begin(), json.end()));
    } catch (const std::exception& e) {
        // A failed format is logged and gives an empty string, so callers need no handler.
        Common::Log->Exception("转换异常：", e);
        return {};
    }
}

std::string Resp_Json::ToString() const {
    return GetType().FullName() + " status:" + std::to_string(status);
}

void from_json(const nlohmann::json& j, Resp_Json& r) {
    if (!j.is_object())
        throw common::FormatException("A JSON object is expected for " + r.GetType().FullName() + ".");
    // Without the key, r keeps the status it had.
    if (auto it = j.find("status"); it != j.end()) it->get_to(r.status);
}

void to_json(nlohmann::json& j, const Resp_Json& r) {
    j = nlohmann::json{{"status", r.status}};
}

}  // namespace Ostrel::JsonMsg
