// DUtils, the runtime's text and integer list, and the message ids, as scripts use them.
#include "exports/DUtils.h"

#include "ExportsFixture.h"

namespace exports {
namespace {

using UtilsTest = testing::ExportsFixture;

// Table-driven: each row is a script expression and the text it must give.
TEST_F(UtilsTest, FormatsNumbersAndIdsAndDigests) {
    struct Case {
        const char* code;
        const char* result;
    };
    // NumToString cuts off after two decimals and does not round, so 199999999 gives 1.99 and not
    // 2; trailing zeros are dropped, as in 1.5. id2str pads to six digits but never shortens.
    // Substring counts from 0, while the result of Split is a Lua table indexed from 1, so [3] is
    // the empty piece between the two commas. Length counts UTF-16 units, which is why one emoji
    // gives 2.
    const Case cases[] = {
        {"DUtils.id2str(42)", "000042"},
        {"DUtils.id2str(12345678)", "12345678"},
        {"DUtils.NumToString(9999)", "9999"},
        {"DUtils.NumToString(12345)", "1.23万"},
        {"DUtils.NumToString(10000)", "1万"},
        {"DUtils.NumToString(15000)", "1.5万"},
        {"DUtils.NumToString(-250000000)", "-2.5亿"},
        {"DUtils.NumToString(199999999)", "1.99亿"},
        {"DUtils.MD5Encrypt('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"DUtils.MD5Encrypt('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"DUtils.RemoveCharsUnused('a\\tb\\226\\128\\139c\\240\\159\\152\\128d')", "abcd"},
        {"String('你好 world'):Substring(1, 3)", "好 w"},
        {"String('  x  '):Trim()", "x"},
        {"String('a,b,,c'):Split(',')[3]", ""},
        {"String('aXbX'):Replace('X', '--')", "a--b--"},
        {"String.Format('{0}-{1,3}', 'a', 7)", "a-  7"},
        {"String.Join('+', {'1', '2'})", "1+2"},
        {"tostring(String('你好').Length)", "2"},
        {"tostring(String('😀').Length)", "2"},
    };
    // Every result is read as a string, so rows that yield a number wrap it in tostring. The
    // expression is printed on failure to show which row broke.
    for (const Case& c : cases) EXPECT_EQ(Eval<std::string>(c.code), c.result) << c.code;
    EXPECT_EQ(Eval<bool>("String.IsNullOrWhiteSpace(' \\t')"), true);
    EXPECT_EQ(Eval<bool>("String.IsNullOrEmpty(nil)"), true);
    // Five characters from index 2 would run past the end of a text of three.
    EXPECT_NE(Error("String('abc'):Substring(2, 5)").find("out of the range"), std::string::npos);
}

TEST_F(UtilsTest, TheIntegerListAndTheMessageIds) {
    // l and removed are globals on purpose: each Eval runs as a chunk of its own and would not see
    // locals. The list goes 5,1 to 9,5,1, sorted 1,5,9, then 2,5,9, and ends as 2,5.
    Run(R"(
        l = ListInt()
        l:Add(5) l:Add(1) l:Insert(0, 9) l:Sort()
        l:set_Item(0, 2)
        removed = l:Remove(9)
    )");
    EXPECT_EQ(Eval<std::string>("table.concat(l:ToArray(), ',')"), "2,5");
    EXPECT_TRUE(Eval<bool>("removed"));
    EXPECT_EQ(Eval<int>("l.Count"), 2);
    // Positions count from 0, unlike in Lua tables.
    EXPECT_EQ(Eval<int>("l:IndexOf(5)"), 1);
    // The list holds two numbers, so position 3 lies beyond its end.
    EXPECT_NE(Error("l:Insert(3, 1)").find("out of the range"), std::string::npos);
    EXPECT_EQ(Eval<int>("sc_WpMsgs.WPS_SERVER_MSG"), 200);
    EXPECT_EQ(Eval<int>("sc_WpMsgs.WP_MSG_ID_MATCH_INFO"), 17);
    EXPECT_NE(Error("sc_WpMsgs.WP_MSG_ID_LOGIN = 3").find("is read-only"), std::string::npos);
}

TEST_F(UtilsTest, WhatTheClientCannotDoIsRecordedAndSaidNotDone) {
    framework::LogCapture log;
    Run("DUtils.OpenURL('https://example.invalid/pay') ip = DUtils.GetPublicIpInfo()");
    EXPECT_EQ(DUtils::LastOpenedUrl(), "https://example.invalid/pay");
    // The comparison runs in the script, so the nil never has to be converted to a C++ type.
    EXPECT_TRUE(Eval<bool>("ip == nil"));
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "was not opened"));
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "no network look-ups"));
}

}  // namespace
}  // namespace exports
