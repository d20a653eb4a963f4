#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analytics/CommonFacade.h"
#include "analytics/JsonReq.h"
#include "analytics/testing/WireLogCapture.h"

namespace {

using namespace Ostrel::JsonMsg;
using Ostrel::ByteArray;

// Collects top-level names only; nested members such as those under "expand" are not listed.
std::set<std::string> Members(const std::string& json) {
    std::set<std::string> names;
    const nlohmann::json parsed = nlohmann::json::parse(json);
    for (const auto& [name, value] : parsed.items()) names.insert(name);
    return names;
}

TEST(JsonReq, CheckConnectPacksTheWorkedExample) {
    CheckConnect check;
    EXPECT_EQ(check.ID_MAIN, 6);
    EXPECT_EQ(check.ID_SUB, 19);
    EXPECT_EQ(check.ToString(), "");
    Msg_Json_Req wrapped(EM_JsonReqMsgType::HeartBeat, &check, 7);
    EXPECT_EQ(check.JsonStr, R"({"key":"check"})");
    EXPECT_EQ(check.iCmdLen, 15);
    EXPECT_EQ(wrapped.ToString(), R"({"key":"check"})");
    EXPECT_EQ(check.TAG(), "Ostrel.JsonMsg.CheckConnect");
    // The head is little-endian: type 10 in two bytes, the sequence number 7 in four, and the text
    // length 15 in two. The 15 bytes of JSON follow, 23 in all.
    const ByteArray expected = {0x0A, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x7B, 0x22, 0x6B, 0x65,
                                0x79, 0x22, 0x3A, 0x22, 0x63, 0x68, 0x65, 0x63, 0x6B, 0x22, 0x7D};
    EXPECT_EQ(wrapped.Pack(), expected);
}

TEST(JsonReq, EventRequestsWriteExactlyTheirMembers) {
    Ostrel::Common::SetInfo("M-1");
    ReqButtonBRMsg button(9, 2, 3, 4, "tap");
    ReqEventBRMsg event(9, 2, 3, 5, 6, "go");
    ReqMsgBRMsg msg(9, 2, 3, 7, "hi");
    ReqEventBRMsgT<std::map<std::string, int>> expanded(9, 2, 3, 5, 6, "go", {{"a", 1}});
    Ostrel::Common::SetInfo("M-2");  // requests already made keep the number they took
    const std::set<std::string> base = {"brType", "viewId", "moduleId", "des", "uid", "mac"};
    struct Case {
        Json_Req_Base* req;
        int brType;
        std::set<std::string> added;
        const char* tag;
    } cases[] = {
        {&button, 1, {"btnId"}, "Ostrel.JsonMsg.ReqButtonBRMsg"},
        {&event, 2, {"eventId", "fromViewId"}, "Ostrel.JsonMsg.ReqEventBRMsg"},
        {&msg, 3, {"msgId"}, "Ostrel.JsonMsg.ReqMsgBRMsg"},
        {&expanded, 2, {"eventId", "fromViewId", "expand"}, "Ostrel.JsonMsg.ReqEventBRMsg`1"},
    };
    for (auto& c : cases) {
        c.req->Serialize();
        std::set<std::string> want = base;
        want.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(Members(c.req->JsonStr), want) << c.tag;
        const auto j = nlohmann::json::parse(c.req->JsonStr);
        EXPECT_EQ(j["brType"], c.brType) << c.tag;
        EXPECT_EQ(j["mac"], "M-1") << c.tag;
        EXPECT_EQ(j["uid"], 9u) << c.tag;
        EXPECT_EQ(c.req->TAG(), c.tag);
        EXPECT_EQ(c.req->ID_SUB, 18);
    }
    EXPECT_EQ(nlohmann::json::parse(expanded.JsonStr)["expand"], nlohmann::json({{"a", 1}}));
    EXPECT_EQ(nlohmann::json::parse(button.JsonStr)["btnId"], 4);
    Ostrel::Common::SetInfo("");
}

// The body holds at most 1016 JSON bytes; sCmd is cut at 1018.
TEST(JsonReq, ByteCapsOfTheJsonText) {
    ReqMsgBRMsg probe(1, 1, 1, 1, "");
    probe.Serialize();
    // Measured with an empty text, so each 'x' added below lengthens the JSON by exactly one byte
    // and the target sizes are hit precisely.
    const size_t overhead = probe.JsonStr.size();
    for (size_t jsonBytes : {size_t{1016}, size_t{1017}, size_t{1020}}) {
        ReqMsgBRMsg req(1, 1, 1, 1, std::string(jsonBytes - overhead, 'x'));
        Msg_Json_Req wrapped(EM_JsonReqMsgType::Msg, &req, 1);
        ASSERT_EQ(req.JsonStr.size(), jsonBytes);
        EXPECT_EQ(req.iCmdLen, static_cast<int32_t>(std::min<size_t>(jsonBytes, 1018)));
        EXPECT_EQ(req.sCmd.size(), static_cast<size_t>(req.iCmdLen));
        if (jsonBytes <= 1016) {
            EXPECT_EQ(wrapped.Pack()->size(), 1024u);
        } else {
            EXPECT_THROW(wrapped.Pack(), common::ArgumentException) << jsonBytes;
            // The eight head bytes are already written when the text is refused. 1017 is below the
            // cut at 1018 and so keeps its full length, yet 8 + 1017 exceeds 1024.
            EXPECT_EQ(wrapped.Cursor(), 8);
        }
    }
}

TEST(JsonReq, FailuresOfSerializingAndWrapping) {
    Ostrel::testing::ScopedCapture capture;
    ReqButtonBRMsg bad(1, 1, 1, 1, "\xff\xfe not UTF-8");
    Msg_Json_Req wrapped(EM_JsonReqMsgType::ButtonClick, &bad, 3);
    EXPECT_EQ(bad.JsonStr, "");
    EXPECT_EQ(bad.iCmdLen, 0);
    EXPECT_EQ(wrapped.Pack(), (ByteArray{0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(capture.log->Calls().size(), 1u);
    EXPECT_EQ(capture.log->Calls()[0].op, "Exception");
    EXPECT_THROW(Msg_Json_Req(EM_JsonReqMsgType::Msg, nullptr, 1), common::NullReferenceException);
}

}  // namespace
