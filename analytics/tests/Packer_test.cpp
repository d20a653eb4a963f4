#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/Msg_Json_Resp.h"
#include "analytics/OstrelReq.h"
#include "analytics/Packer.h"
#include "analytics/testing/WireLogCapture.h"

namespace {

using namespace Ostrel;
using JsonMsg::Resp_BRLaunch;
using ::testing::ElementsAre;

// The underlying type is what tells these apart: CalculateEnumSize gives a width for uint8_t,
// int16_t and int32_t and 0 for the int64_t, int8_t and uint16_t ones. The values 258 and -2 make
// byte order and sign visible in StructToBytes.
enum class ByteEnum : uint8_t { A = 7 };
enum class ShortEnum : int16_t { A = -2 };
enum class IntEnum : int32_t { A = 258 };
enum class LongEnum : int64_t { A = 1 };
enum class SByteEnum : int8_t { A = 1 };
enum class UShortEnum : uint16_t { A = 1 };

// Records what Unpack was asked to copy.
class Recorder : public Packer {
    OSTREL_TYPE(Recorder, "Ostrel.Tests")

  public:
    static constexpr int32_t _SIZE = 1020;
    // Stays -1 until Unpack runs, so a test can tell a copy of zero bytes from no call at all.
    int32_t copied = -1;
    MsgUnknownPacker& Unpack(std::optional<std::span<const uint8_t>> data, int32_t len,
                             int32_t offset) override {
        // Noted before delegating, so the requested length is kept even if the base class throws.
        copied = len;
        return Packer::Unpack(data, len, offset);
    }
};
// Declares more than the 1024 bytes at which SizeOfStruct caps a message.
class Huge : public Packer {
    OSTREL_TYPE(Huge, "Ostrel.Tests")

  public:
    static constexpr int32_t _SIZE = 4096;
};
// Shows that the cap works on the upper side only: a negative _SIZE is passed through unchanged.
class Negative : public Packer {
    OSTREL_TYPE(Negative, "Ostrel.Tests")

  public:
    static constexpr int32_t _SIZE = -3;
};
// Declares no _SIZE, for which SizeOfStruct throws, although Packer itself yields 0.
class Unsized : public Packer {
    OSTREL_TYPE(Unsized, "Ostrel.Tests")
};
// Derives from Object, not Packer: its size is 0, and CreateObject can construct it but not unpack
// into it.
class NotAMessage : public Object {
    OSTREL_TYPE(NotAMessage, "Ostrel.Tests")
};
class NoDefault : public Packer {
    OSTREL_TYPE(NoDefault, "Ostrel.Tests")

  public:
    // With a valid size the size step passes, so the failure seen in CreateObject comes from
    // construction.
    static constexpr int32_t _SIZE = 8;
    // Declaring this constructor suppresses the default one, which CreateObject would need.
    explicit NoDefault(int) {}
};
// Target for the typed CreateObject, which passes the bytes and a length to the constructor
// instead of calling Unpack.
class FromBytes {
  public:
    FromBytes(std::span<const uint8_t> data, int32_t len) : size(data.size()), length(len) {}
    size_t size;
    int32_t length;
};

TEST(MessageLayer, RuntimeTypeNames) {
    EXPECT_EQ(TypeOf<int16_t>().FullName(), "System.Int16");
    EXPECT_EQ(TypeOf<uint16_t>().FullName(), "System.UInt16");
    EXPECT_EQ(TypeOf<int8_t>().FullName(), "System.SByte");
    EXPECT_EQ(TypeOf<uint8_t>().FullName(), "System.Byte");
    EXPECT_EQ(TypeOf<int32_t>().FullName(), "System.Int32");
    EXPECT_EQ(TypeOf<uint32_t>().FullName(), "System.UInt32");
    EXPECT_EQ(TypeOf<bool>().FullName(), "System.Boolean");
    EXPECT_EQ(TypeOf<char16_t>().FullName(), "System.Char");
    EXPECT_EQ(TypeOf<std::string>().FullName(), "System.String");
    EXPECT_EQ(Resp_BRLaunch::StaticType().FullName(), "Ostrel.JsonMsg.Resp_BRLaunch");
    // Only the first 28 characters, the length of the full class name, are compared; what may
    // follow is left open.
    EXPECT_EQ(Resp_BRLaunch().ToString().substr(0, 28), "Ostrel.JsonMsg.Resp_BRLaunch");
    EXPECT_EQ(JsonMsg::HeartBeatReq().ToString(), "Ostrel.JsonMsg.HeartBeatReq");
    // Compares addresses, so there must be one descriptor object per type, not equal copies.
    EXPECT_EQ(TypeOf<IntEnum>().enumUnderlying, &TypeOf<int32_t>());
}

TEST(MessageLayer, SizeOfStruct) {
    EXPECT_EQ(Utils::SizeOfStruct(Resp_BRLaunch::StaticType()), 1020);
    EXPECT_EQ(Utils::SizeOfStruct(JsonMsg::Resp_HeartBeart::StaticType()), 1020);
    EXPECT_EQ(Utils::SizeOfStruct(Packer::StaticType()), 0);
    EXPECT_EQ(Utils::SizeOfStruct(Huge::StaticType()), 1024);
    EXPECT_EQ(Utils::SizeOfStruct(Negative::StaticType()), -3);
    EXPECT_EQ(Utils::SizeOfStruct(NotAMessage::StaticType()), 0);
    EXPECT_EQ(Utils::SizeOfStruct(TypeOf<int32_t>()), 0);
    EXPECT_THROW(Utils::SizeOfStruct(Unsized::StaticType()), common::InvalidOperationException);

    // Of an object: a value by its own width, anything else by its class.
    EXPECT_EQ(Utils::SizeOfStruct(int32_t{5}), 4);
    Resp_BRLaunch reply;
    EXPECT_EQ(Utils::SizeOfStruct(reply), 1020);
    // Seen through a base reference, the size must still come from the runtime class.
    const Object& asObject = reply;
    EXPECT_EQ(Utils::SizeOfStruct(asObject), 1020);
    EXPECT_THROW(Utils::SizeOfStruct(std::shared_ptr<Object>()), common::NullReferenceException);
}

TEST(MessageLayer, SizeOfAndEnumSize) {
    EXPECT_EQ(Utils::sizeOf<int32_t>(), 4);
    EXPECT_EQ(Utils::sizeOf<uint32_t>(), 4);
    EXPECT_EQ(Utils::sizeOf<uint16_t>(), 2);
    EXPECT_EQ(Utils::sizeOf<int16_t>(), 2);
    EXPECT_EQ(Utils::sizeOf<bool>(), 1);
    // These are the helper's own answers, not C++ sizeof: char16_t, int64_t and double all count
    // as 1, and code that relies on the result must not assume real widths.
    EXPECT_EQ(Utils::sizeOf<char16_t>(), 1);
    EXPECT_EQ(Utils::sizeOf<int64_t>(), 1);
    EXPECT_EQ(Utils::sizeOf<double>(), 1);
    EXPECT_EQ(Utils::sizeOf<std::string>(), 0);
    EXPECT_EQ(Utils::sizeOf<Resp_BRLaunch>(), 1020);
    EXPECT_EQ(Utils::sizeOf<IntEnum>(), 0);  // the client's own enumerations
    EXPECT_EQ(Utils::sizeOf(int16_t{1}), 2);

    EXPECT_EQ(Utils::CalculateEnumSize<ByteEnum>(), 1);
    EXPECT_EQ(Utils::CalculateEnumSize<ShortEnum>(), 2);
    EXPECT_EQ(Utils::CalculateEnumSize<IntEnum>(), 4);
    EXPECT_EQ(Utils::CalculateEnumSize<LongEnum>(), 0);
    EXPECT_EQ(Utils::CalculateEnumSize<SByteEnum>(), 0);
    EXPECT_EQ(Utils::CalculateEnumSize<UShortEnum>(), 0);
    EXPECT_EQ(Utils::CalculateEnumSize<int32_t>(), 0);
}

TEST(MessageLayer, StructToBytes) {
    EXPECT_THAT(*Utils::StructToBytes(true), ElementsAre(0x01));
    EXPECT_THAT(*Utils::StructToBytes(false), ElementsAre(0x00));
    // 258 is 0x00000102, written lowest byte first as 02 01 00 00.
    EXPECT_THAT(*Utils::StructToBytes(IntEnum::A), ElementsAre(0x02, 0x01, 0x00, 0x00));
    EXPECT_THAT(*Utils::StructToBytes(ByteEnum::A), ElementsAre(0x07));
    EXPECT_THAT(*Utils::StructToBytes(ShortEnum::A), ElementsAre(0xFE, 0xFF));
    // An enumeration of size 0 gives an empty array, whereas a type that is not handled, such as a
    // string or a plain int32_t, gives null. Callers have to tell the two apart.
    auto wide = Utils::StructToBytes(LongEnum::A);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->empty());
    EXPECT_FALSE(Utils::StructToBytes(std::string("text")));
    EXPECT_FALSE(Utils::StructToBytes(int32_t{4}));
    Recorder empty;
    EXPECT_FALSE(Utils::StructToBytes(empty));
    NotAMessage other;
    EXPECT_FALSE(Utils::StructToBytes(other));
    JsonMsg::HeartBeatReq beat;
    EXPECT_THAT(*Utils::StructToBytes(beat), ElementsAre(0x00));
    EXPECT_THROW(Utils::StructToBytes(static_cast<Object*>(nullptr)), common::NullReferenceException);
}

TEST(MessageLayer, CreateObjectCopiesAtMostSizeFromOffset) {
    Ostrel::testing::ScopedCapture capture;
    const std::vector<uint8_t> packet30(30, 1);
    auto made =
        std::dynamic_pointer_cast<Recorder>(Packer::CreateObject(Recorder::StaticType(), packet30, 4));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->copied, 26);

    const std::vector<uint8_t> packet2000(2000, 1);
    made = std::dynamic_pointer_cast<Recorder>(Packer::CreateObject(Recorder::StaticType(), packet2000, 4));
    EXPECT_EQ(made->copied, 1020);
    auto huge = Packer::CreateObject(Huge::StaticType(), packet2000, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<Huge>(huge));

    // At or beyond the end of the data: a fresh message, nothing logged.
    for (int32_t offset : {30, 31, 500}) {
        made = std::dynamic_pointer_cast<Recorder>(
            Packer::CreateObject(Recorder::StaticType(), packet30, offset));
        ASSERT_TRUE(made);
        EXPECT_LE(made->copied, 0);  // nothing to copy, so nothing is read
    }
    EXPECT_TRUE(capture.log->Calls().empty());
}

TEST(MessageLayer, CreateObjectCatchesAndLogs) {
    Ostrel::testing::ScopedCapture capture;
    const std::vector<uint8_t> data(16, 0);

    auto other = Packer::CreateObject(NotAMessage::StaticType(), data, 0);
    ASSERT_TRUE(std::dynamic_pointer_cast<NotAMessage>(other));
    auto logged = capture.log->With("CreateObject(exception) ==> {0}");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].op, "Exception");
    EXPECT_THAT(logged[0].args, ElementsAre("Ostrel.Tests.NotAMessage"));

    EXPECT_EQ(Packer::CreateObject(NoDefault::StaticType(), data, 0), nullptr);
    logged = capture.log->With("CreateObject(exception) ==> {0}");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_THAT(logged[1].args, ElementsAre("<nil>"));

    // A reply whose jsonLen overruns json: the partly filled record comes back, one error logged.
    std::vector<uint8_t> packet(4 + 11 + 1009, 0x31);
    packet[4 + 9] = 0xB0;  // jsonLen 1200
    packet[4 + 10] = 0x04;
    auto reply = std::dynamic_pointer_cast<Resp_BRLaunch>(
        Packer::CreateObject(Resp_BRLaunch::StaticType(), packet, 4));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->jsonLen, 1200);
    EXPECT_EQ(reply->json[1008], 0x31);
    logged = capture.log->With("CreateObject(exception) ==> {0}");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[2].error, common::IndexOutOfRangeException().what());

    // Errors of the size step are not caught.
    EXPECT_THROW(Packer::CreateObject(Unsized::StaticType(), data, 0), common::InvalidOperationException);
}

TEST(MessageLayer, BytesToStructAndTypedCreate) {
    std::vector<uint8_t> body(1020, 0);
    body[0] = 5;  // msgType
    std::shared_ptr<Object> obj = std::make_shared<Resp_BRLaunch>();
    const Object* before = obj.get();
    EXPECT_EQ(Utils::BytesToStruct(body, obj, 0), 1020);
    // The pointer is replaced by a new object of the same class; other holders of the old one do
    // not see the data.
    EXPECT_NE(obj.get(), before);
    auto reply = std::dynamic_pointer_cast<Resp_BRLaunch>(obj);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->msgType, 5);

    std::shared_ptr<Object> none;
    // The class to build is taken from the object passed in, so a null pointer leaves nothing to
    // go by.
    EXPECT_THROW(Utils::BytesToStruct(body, none, 0), common::NullReferenceException);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<Resp_BRLaunch>(Utils::BytesToStruct(body, Resp_BRLaunch::StaticType(), 0)));

    auto typed = Packer::CreateObject<FromBytes>(body, 0);
    // A length of 0 stands for the whole data, here 1020; any other value, like the 7 below, is
    // handed on as given.
    EXPECT_EQ(typed->length, 1020);
    EXPECT_EQ(Packer::CreateObject<FromBytes>(body, 7)->length, 7);
}

TEST(MessageLayer, NestedMessageReaderAdvancesBySize) {
    // The using lines make the inherited reader and its offset reachable from the test.
    struct Outer : Packer {
        using MsgUnknownPacker::m_offset;
        using Packer::unpackField;
        OSTREL_TYPE(Outer, "Ostrel.Tests")
    } outer;
    std::vector<uint8_t> data(1024, 0);
    data[0] = 0x2A;
    outer.Unpack(data, 1024, 0);
    // Puts the reader at byte 0 whatever Unpack left in the offset, so the advance checked below
    // is exactly one message.
    outer.m_offset = 0;
    std::shared_ptr<JsonMsg::Msg_Json_Resp> inner = std::make_shared<Resp_BRLaunch>();
    EXPECT_EQ(outer.unpackField(inner), 1020);
    EXPECT_EQ(outer.m_offset, 1020);
    ASSERT_TRUE(std::dynamic_pointer_cast<Resp_BRLaunch>(inner));  // made of the value's own class
    EXPECT_EQ(inner->msgType, 0x2A);

    std::shared_ptr<JsonMsg::Msg_Json_Resp> absent;
    EXPECT_THROW(outer.unpackField(absent), common::NullReferenceException);
}

}  // namespace
