#include <gtest/gtest.h>

#include <stdexcept>

#include "analytics/JsonUtils.h"
#include "analytics/testing/RecordingLogger.h"

namespace {

using Ostrel::JsonUtils;

// A reply status record as the receive path reads it.
struct Status {
    int status = 0;
    std::string note = "none";
};
void from_json(const nlohmann::json& j, Status& s) {
    // at() throws when "status" is missing and get<int>() when it is not a number; both are
    // failures the tests provoke on purpose. A missing "note" is no error and keeps the default
    // already in s.
    s.status = j.at("status").get<int>();
    s.note = j.value("note", s.note);
}
void to_json(nlohmann::json& j, const Status& s) {
    j = {{"status", s.status}, {"note", s.note}};
}

// A record whose writer fails, with a text form of its own.
struct Broken {
    std::string ToString() const { return "Broken#1"; }
};
void to_json(nlohmann::json&, const Broken&) {
    throw std::runtime_error("cannot write");
}

// A request family member: its JSON follows its actual class.
struct BaseReq : Ostrel::IJsonWritable, common::Boxed {
    std::string TypeName() const override { return "BaseReq"; }
    std::string ToString() const override { return "req"; }
};
struct ButtonReq : BaseReq {
    void WriteJson(nlohmann::json& j) const override { j = {{"kind", 2}, {"name", "btn"}}; }
};
struct FailingReq : BaseReq {
    void WriteJson(nlohmann::json&) const override { throw std::runtime_error("no writer"); }
};

class JsonHelpers : public ::testing::Test {
  protected:
    void SetUp() override { Ostrel::Common::SetLogger(log, Ostrel::EM_LOG_LEVEL::VERBOSE); }
    // The logger is shared by the whole process, so it is taken out again before the next test.
    void TearDown() override { Ostrel::Common::SetLogger(nullptr, Ostrel::EM_LOG_LEVEL::ERROR); }

    // Exactly one exception-level entry ending in "Fail({0}):" with this argument.
    void ExpectOneFailure(const std::string& argument) {
        const auto calls = log->Calls();
        ASSERT_EQ(calls.size(), 1u);
        const Ostrel::testing::Call& e = calls[0];
        EXPECT_EQ(e.op, "Exception");
        EXPECT_TRUE(e.text.starts_with("Ostrel|"));
        EXPECT_TRUE(e.text.ends_with("Fail({0}):")) << e.text;
        EXPECT_FALSE(e.error.empty());
        EXPECT_EQ(e.args, std::vector<common::Value>{argument});
    }

    std::shared_ptr<Ostrel::testing::RecordingLogger> log =
        std::make_shared<Ostrel::testing::RecordingLogger>();
};

TEST_F(JsonHelpers, ReadsTheReplyStatus) {
    auto s = JsonUtils::ToObject<Status>(R"({"status":3})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status, 3);
    EXPECT_EQ(s->note, "none");
    EXPECT_EQ(JsonUtils::ToObject<int>("42"), 42);
    EXPECT_TRUE(log->Calls().empty());
}

TEST_F(JsonHelpers, ReadFailuresAreLoggedOnceAndGiveNothing) {
    const char* bad[] = {"not json", "", R"({"status":"x"})", R"({"note":"no status"})", R"({"status":1)"};
    // Covers text that is no JSON, empty text, a wrong member type, a missing member and a cut-off
    // object; the log has to carry the exact input each time.
    for (const char* json : bad) {
        log->Clear();
        EXPECT_EQ(JsonUtils::ToObject<Status>(json), nullptr) << json;
        ExpectOneFailure(json);
    }
    log->Clear();
    EXPECT_EQ(JsonUtils::ToObject<int>("[1]"), 0);  // a number's default value
    ExpectOneFailure("[1]");
}

TEST_F(JsonHelpers, MalformedTextIsReportedWithTheReadersOwnError) {
    // The receive path reads these without a throw; the log still carries the reader's error text.
    const char* bad[] = {"", "not json", R"({"status":1)", "[1,]", "1e99999"};
    for (const char* json : bad) {
        std::string thrown;
        // Takes the expected message from the library itself by parsing the same text, so the test
        // does not depend on its wording. "1e99999" is well-formed but too large for a double,
        // which is a different exception class, hence the catch of the common base.
        try {
            const auto parsed = nlohmann::json::parse(json);
            ADD_FAILURE() << "parsed: " << parsed.dump();
        } catch (const nlohmann::json::exception& e) {
            thrown = e.what();
        }
        ASSERT_FALSE(thrown.empty()) << json;
        log->Clear();
        EXPECT_EQ(JsonUtils::ToObject<Status>(json), nullptr) << json;
        ExpectOneFailure(json);
        EXPECT_EQ(log->Calls()[0].error, thrown) << json;
    }
}

TEST_F(JsonHelpers, ListsAndDictionaries) {
    auto list = JsonUtils::ToObejctList<int>("[1,2,3]");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<int>{1, 2, 3}));
    // JSON object keys are strings, so "1" has to be converted to the int key 1; the key "k"
    // further down cannot be, and the whole dictionary is lost.
    auto dict = JsonUtils::ToObejctDic<int, std::string>(R"({"1":"a","2":"b"})");
    ASSERT_TRUE(dict);
    EXPECT_EQ(*dict, (std::map<int, std::string>{{1, "a"}, {2, "b"}}));
    auto records = JsonUtils::ToObejctDic<std::string, Status>(R"({"x":{"status":7}})");
    ASSERT_TRUE(records);
    EXPECT_EQ(records->at("x").status, 7);
    EXPECT_TRUE(log->Calls().empty());

    EXPECT_EQ(JsonUtils::ToObejctList<int>(R"({"a":1})"), nullptr);
    ExpectOneFailure(R"({"a":1})");
    log->Clear();
    EXPECT_EQ((JsonUtils::ToObejctDic<int, int>("[1]")), nullptr);
    ExpectOneFailure("[1]");
    log->Clear();
    EXPECT_EQ((JsonUtils::ToObejctDic<int, int>(R"({"k":1})")), nullptr);  // key is not a number
    ExpectOneFailure(R"({"k":1})");
}

TEST_F(JsonHelpers, ObjectTypeAtRunTime) {
    std::any made = JsonUtils::ToObject(Ostrel::JsonTypeOf<Status>(), R"({"status":5})");
    ASSERT_TRUE(made.has_value());
    // The any holds a shared_ptr to the record, not the record, so the cast has to name the
    // pointer type.
    EXPECT_EQ(std::any_cast<std::shared_ptr<Status>>(made)->status, 5);

    EXPECT_FALSE(JsonUtils::ToObject(Ostrel::JsonTypeOf<Status>(), "{").has_value());
    ExpectOneFailure("{");

    log->Clear();
    // Without a type the text is not looked at: the entry is a plain error with no argument,
    // unlike the exception entries of failed reads.
    EXPECT_FALSE(JsonUtils::ToObject(nullptr, "not even read").has_value());
    const auto calls = log->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "Error");
    EXPECT_EQ(calls[0].text, "Ostrel|objectType is invalid.");
    EXPECT_TRUE(calls[0].args.empty());
}

TEST_F(JsonHelpers, WritesCompactJsonAndLogsWriterFailures) {
    // The library's default object type keeps its keys sorted, so "note" comes before "status"
    // whatever order to_json used.
    EXPECT_EQ(JsonUtils::ToJson(Status{1, "ok"}), R"({"note":"ok","status":1})");
    const ButtonReq button;
    const BaseReq& asBase = button;
    EXPECT_EQ(JsonUtils::ToJson(asBase), R"({"kind":2,"name":"btn"})");  // the actual class's members
    EXPECT_TRUE(log->Calls().empty());

    const FailingReq failing;
    EXPECT_EQ(JsonUtils::ToJson(static_cast<const Ostrel::IJsonWritable&>(failing)), "");
    ExpectOneFailure("req");  // the object's own text form, found through its actual class
    log->Clear();
    EXPECT_EQ(JsonUtils::ToJson(Broken{}), "");
    ExpectOneFailure("Broken#1");
    log->Clear();
    EXPECT_EQ(JsonUtils::ToJson(std::string("\xff")), "");  // not UTF-8: the writer refuses it
    ExpectOneFailure("\xff");
}

TEST_F(JsonHelpers, AnonymousTypeFollowsTheExample) {
    const Status example;
    auto s = JsonUtils::ToAnonymousType(R"({"status":9,"note":"n"})", example);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->note, "n");
    // The example only fixes the result type. For an int, failure gives 0, and the log names
    // ToAnonymousType as the method that failed.
    EXPECT_EQ(JsonUtils::ToAnonymousType("nope", 0), 0);
    ExpectOneFailure("nope");
    EXPECT_NE(log->Calls()[0].text.find("ToAnonymousType"), std::string::npos);
}

}  // namespace
