/*
 * Pins the byte layout that the field packer gives to different value types, where the cursor
 * stands after a success or a failure, and which exception a failure raises. Tests take one of two
 * routes: Pack or Unpack, which run the probe's body callback, or a hand-placed cursor followed by
 * a direct call to one reader or writer. The buffer ends at 1024 bytes, and many cases sit just
 * before or on that edge. Buffer and cursor live on from one call to the next on the same probe,
 * so the order of statements within a test matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "analytics/OstrelReq.h"
#include "analytics/Packer.h"

namespace {

using Ostrel::ByteArray;
using Ostrel::Packer;
using Ostrel::TMsgIds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The one-byte underlying type is what lets the value travel as the single byte 7.
enum class Small : uint8_t { Seven = 7 };

// A message whose body is whatever the test says; the protected packer members are opened up.
class Probe : public Packer {
    OSTREL_TYPE(Probe, "Ostrel.Tests")

  public:
    using MsgUnknownPacker::m_buf;
    using MsgUnknownPacker::m_offset;
    using MsgUnknownPacker::packField;
    using Packer::unpackField;

    // Serves both directions: the lambda writes when the test calls Pack and reads when it calls
    // Unpack. Left unset, the message writes nothing.
    std::function<void(Probe&)> body;
    // Counts even when no body is set, so 0 proves that Unpack ended before reaching the message.
    int bodyRuns = 0;

    // Writes bytes straight into the buffer and places the cursor, for reads at a given position.
    void Load(std::initializer_list<uint8_t> bytes, int32_t at = 0) {
        // Nothing checks the range here, so at plus the number of bytes must stay within the
        // buffer. Bytes outside the loaded range keep what earlier calls left there.
        std::copy(bytes.begin(), bytes.end(), m_buf.begin() + at);
        m_offset = at;
    }
    ByteArray Written() const { return ByteArray(m_buf.begin(), m_buf.begin() + std::min(m_offset, 1024)); }

  protected:
    void packMsgBody() override {
        ++bodyRuns;
        if (body) body(*this);
    }
    void unpackMsgBody() override {
        ++bodyRuns;
        if (body) body(*this);
    }
};

// Goes through the full Pack call. The value is captured by copy, and a message without output
// comes back as an empty array.
template <class T>
ByteArray PackOne(T value) {
    Probe p;
    p.body = [value](Probe& m) { m.packField(value); };
    return p.Pack().value_or(ByteArray{});
}

// Skips Unpack and reads straight from the start of a fresh, zeroed buffer.
template <class T>
T ReadOne(std::initializer_list<uint8_t> bytes) {
    Probe p;
    p.Load(bytes);
    T v{};
    p.unpackField(v);
    return v;
}

TEST(FieldPacker, SingleValuesAreLittleEndianAndReadBack) {
    // 513 is 0x0201, so the low byte 01 goes first and 02 follows.
    EXPECT_THAT(PackOne(int32_t{513}), ElementsAre(0x01, 0x02, 0x00, 0x00));
    EXPECT_THAT(PackOne(int32_t{-2}), ElementsAre(0xFE, 0xFF, 0xFF, 0xFF));
    EXPECT_THAT(PackOne(int16_t{-2}), ElementsAre(0xFE, 0xFF));
    EXPECT_THAT(PackOne(int64_t{513}), ElementsAre(0x01, 0x02, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(PackOne(uint16_t{0xABCD}), ElementsAre(0xCD, 0xAB));
    EXPECT_THAT(PackOne(uint32_t{0x01020304}), ElementsAre(0x04, 0x03, 0x02, 0x01));
    EXPECT_THAT(PackOne(int8_t{-1}), ElementsAre(0xFF));
    EXPECT_THAT(PackOne(true), ElementsAre(0x01));
    EXPECT_THAT(PackOne(false), ElementsAre(0x00));
    // A character travels as one byte: of 0x4E2D the low half 2D is written and the high half 4E
    // is lost.
    EXPECT_THAT(PackOne(char16_t{0x4E2D}), ElementsAre(0x2D));

    EXPECT_EQ(ReadOne<int32_t>({0x01, 0x02, 0, 0}), 513);
    EXPECT_EQ(ReadOne<int32_t>({0xFE, 0xFF, 0xFF, 0xFF}), -2);
    EXPECT_EQ(ReadOne<int16_t>({0xFE, 0xFF}), -2);
    // The same two bytes gave -2 as a signed value; unsigned, 0xFFFE is 65534.
    EXPECT_EQ(ReadOne<uint16_t>({0xFE, 0xFF}), 65534);
    EXPECT_EQ(ReadOne<int64_t>({0x01, 0x02, 0, 0, 0, 0, 0, 0}), 513);
    EXPECT_EQ(ReadOne<int64_t>({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), -2);
    EXPECT_EQ(ReadOne<uint64_t>({1, 2, 3, 4, 5, 6, 7, 0x80}), 0x8007060504030201ull);
    EXPECT_EQ(ReadOne<uint32_t>({4, 3, 2, 1}), 0x01020304u);
    // Using 2 instead of 1 shows that true is not tied to the byte 1.
    EXPECT_TRUE(ReadOne<bool>({0x02}));
    EXPECT_FALSE(ReadOne<bool>({0x00}));
    // The one-byte form again: C8 becomes the low half and the high half is zero.
    EXPECT_EQ(ReadOne<char16_t>({0xC8}), u'\u00C8');
    // Floating-point values are their IEEE 754 bits, low byte first: 0x3F800000 is 1.0f, and a
    // double of 0xBFF0000000000000 is -1.0.
    EXPECT_EQ(ReadOne<float>({0x00, 0x00, 0x80, 0x3F}), 1.0f);
    EXPECT_EQ(ReadOne<double>({0, 0, 0, 0, 0, 0, 0xF0, 0xBF}), -1.0);
}

TEST(FieldPacker, TextIsUnitCountThenLowBytes) {
    // The count takes two bytes, low byte first, and one byte per UTF-16 unit follows.
    EXPECT_THAT(PackOne(std::string_view("AB")), ElementsAre(0x02, 0x00, 0x41, 0x42));
    EXPECT_THAT(PackOne(std::string_view("")), ElementsAre(0x00, 0x00));
    // Three UTF-8 bytes become one unit, so the count is 1, not 3. In the four-byte case below,
    // U+1F600 is the pair D83D DE00, which leaves the low bytes 3D and 00.
    EXPECT_THAT(PackOne(std::string_view("\xE4\xB8\xAD")), ElementsAre(0x01, 0x00, 0x2D));  // U+4E2D
    // A character outside the basic plane is two UTF-16 units.
    EXPECT_THAT(PackOne(std::string_view("\xF0\x9F\x98\x80")), ElementsAre(0x02, 0x00, 0x3D, 0x00));
    // The cast gives the template a char pointer type. A null pointer raises, whereas an empty
    // text packs as a zero count.
    EXPECT_THROW(PackOne(static_cast<const char*>(nullptr)), common::NullReferenceException);
}

TEST(FieldPacker, EmptyBodyPacksToNoArrayAndPackingRepeats) {
    Probe empty;
    EXPECT_FALSE(empty.Pack().has_value());
    int32_t bodyLen = -1;
    // This form reports the length separately and returns a reference to the packer's own buffer,
    // as the address check below proves, so a later pack changes what the caller sees.
    const auto& buf = empty.Pack(bodyLen);
    EXPECT_EQ(bodyLen, 0);
    EXPECT_EQ(&buf, &empty.m_buf);

    Probe p;
    p.body = [](Probe& m) { m.packField(int32_t{7}); };
    auto first = p.Pack();
    // The second run has to start again at position 0; a cursor left at 4 would give eight bytes
    // instead of four.
    auto second = p.Pack();
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 4u);
}

TEST(FieldPacker, UnpackCopiesWithoutClearingAndReadsZerosBeyondInput) {
    Probe p;
    uint8_t a = 0;
    int32_t b = 0;
    p.body = [&](Probe& m) {
        m.unpackField(a);
        m.unpackField(b);
    };
    const ByteArray three{0x09, 0x01, 0x02};
    p.Unpack(three, 3, 0);
    EXPECT_EQ(a, 9);
    // The int takes buffer bytes 1 to 4. Just 01 and 02 were supplied, and the two upper bytes are
    // still zero, hence 0x0201.
    EXPECT_EQ(b, 0x0201);

    // A second, shorter unpack leaves the earlier bytes in place behind it.
    const ByteArray one{0x05};
    // Replaces byte 0 alone, so the buffer now begins 05 01 02 and b reads the old bytes again.
    p.Unpack(one, 1, 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0x0201);

    // Copy from an offset.
    const ByteArray framed{0xEE, 0xEE, 0x03, 0x04, 0x00, 0x00, 0x00};
    // Takes five bytes from index 2, which skips the two EE bytes: a gets 03 and b gets 04 00 00
    // 00.
    p.Unpack(framed, 5, 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0x0004);
}

TEST(FieldPacker, UnpackThatReadsNothing) {
    Probe p;
    // A stale cursor makes the later check for 0 meaningful: the reset happens even when the
    // length is 0.
    p.m_offset = 77;
    const ByteArray data{1, 2, 3};
    p.Unpack(data, 0, 0);
    EXPECT_EQ(p.bodyRuns, 0);
    EXPECT_EQ(p.m_offset, 0);
    p.Unpack(std::nullopt, 3, 0);
    EXPECT_EQ(p.bodyRuns, 0);

    // A copy that fits neither the data nor the buffer raises before any step runs.
    p.m_offset = 5;
    // Three bytes from index 1 would need four in a three-byte array. The cursor is already reset
    // by the time the copy fails.
    EXPECT_THROW(p.Unpack(data, 3, 1), common::ArgumentException);
    EXPECT_EQ(p.m_offset, 0);
    const ByteArray big(2000, 0xAA);
    // The source is long enough here, so it is the 1024-byte buffer that refuses the 1025th byte.
    EXPECT_THROW(p.Unpack(big, 1025, 0), common::ArgumentException);
    // A negative start raises a different exception from a range that is merely too long.
    EXPECT_THROW(p.Unpack(data, 2, -1), common::ArgumentOutOfRangeException);
    EXPECT_EQ(p.bodyRuns, 0);
    EXPECT_EQ(p.m_buf[0], 0);
}

TEST(FieldPacker, WritersFailAtTheBufferEndAsTheTableSays) {
    Probe p;
    p.m_offset = 1022;
    // Two bytes fit at 1022 and 1023 and stay written. The cursor moves before the failing third
    // store, so it ends at 1025 and not at 1024.
    EXPECT_THROW(p.packField(int32_t{0x04030201}), common::IndexOutOfRangeException);
    EXPECT_EQ(p.m_buf[1022], 0x01);
    EXPECT_EQ(p.m_buf[1023], 0x02);
    EXPECT_EQ(p.m_offset, 1025);
    // Every later access fails too.
    EXPECT_THROW(p.packField(uint8_t{1}), common::IndexOutOfRangeException);

    // A cursor that a message has set below 0 is refused too, never used as an index.
    Probe negative;
    negative.m_offset = -4;
    EXPECT_THROW(negative.packField(uint8_t{1}), common::IndexOutOfRangeException);
    // Set afresh before the next call, because a failed call may have moved the cursor.
    negative.m_offset = -4;
    float f = 0;
    // Floating-point reads report a bad position as an argument error, unlike the byte-wise calls
    // around this one.
    EXPECT_THROW(negative.unpackField(f), common::ArgumentException);
    negative.m_offset = -4;
    std::array<uint8_t, 2> two{};
    EXPECT_THROW(negative.unpackField(std::span<uint8_t>(two), 2), common::IndexOutOfRangeException);

    // A block that does not fit writes nothing and leaves the cursor.
    Probe q;
    q.m_offset = 1020;
    const ByteArray five{1, 2, 3, 4, 5};
    // 1020 + 5 is one past the end, so the block is refused as a whole, in contrast to the int
    // above that was written in part. Four bytes end exactly at 1024 and fit.
    EXPECT_THROW(q.packField(std::span<const uint8_t>(five)), common::ArgumentException);
    EXPECT_EQ(q.m_offset, 1020);
    EXPECT_EQ(q.m_buf[1020], 0);
    const ByteArray four{1, 2, 3, 4};
    q.packField(std::span<const uint8_t>(four));
    EXPECT_EQ(q.m_offset, 1024);
    EXPECT_EQ(q.m_buf[1023], 4);
}

// A read at `cursor` raises Error, leaving the target and the cursor as the failure table says.
template <class T, class Error>
void ExpectReadFailure(int32_t cursor, T before, T after, int32_t cursorAfter) {
    Probe p;
    // The starting value must not be zero, or a target cleared by the failed read would look like
    // an untouched one.
    T target = before;
    p.m_offset = cursor;
    EXPECT_THROW(p.unpackField(target), Error) << cursor;
    EXPECT_EQ(target, after) << cursor;
    EXPECT_EQ(p.m_offset, cursorAfter) << cursor;
}

TEST(FieldPacker, ReadersFailAtTheBufferEndAsTheTableSays) {
    // One byte is left at 1023, and the second step moves the cursor to 1025 before failing. The
    // target is assigned after a complete read, so it keeps 42.
    ExpectReadFailure<int16_t, common::IndexOutOfRangeException>(1023, 42, 42, 1025);
    ExpectReadFailure<uint32_t, common::IndexOutOfRangeException>(1024, 42, 42, 1025);
    // 64-bit integers fail differently: the target is cleared and the cursor stays, although 1017
    // + 8 is just one byte too far.
    ExpectReadFailure<int64_t, common::IndexOutOfRangeException>(1017, 42, 0, 1017);
    ExpectReadFailure<uint64_t, common::IndexOutOfRangeException>(1020, 42, 0, 1020);
    // Floating-point reads advance by their full width first (1021 + 4 and 1017 + 8 both give
    // 1025) and leave the target alone.
    ExpectReadFailure<float, common::ArgumentException>(1021, 2.5f, 2.5f, 1025);
    ExpectReadFailure<double, common::ArgumentException>(1017, 2.5, 2.5, 1025);

    Probe p;
    int64_t last = 42;
    // The last position where eight bytes still fit: 1016 + 8 = 1024.
    p.m_offset = 1016;
    EXPECT_NO_THROW(p.unpackField(last));
    EXPECT_EQ(p.m_offset, 1024);
}

TEST(FieldPacker, ArrayReadersGuardCountAndResize) {
    Probe p;
    std::vector<uint8_t> ten(10, 0xEE);
    // Four of the ten requested bytes remain. The byte reader stops quietly at the end and leaves
    // the other six elements as they were, while the 16-bit reader below raises.
    p.m_offset = 1020;
    p.unpackField(std::span<uint8_t>(ten), 10);
    EXPECT_EQ(p.m_offset, 1024);
    EXPECT_THAT(ten, ElementsAre(0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE));

    std::vector<uint16_t> u16(2);
    p.m_offset = 1023;
    EXPECT_THROW(p.unpackField(std::span<uint16_t>(u16), 2), common::IndexOutOfRangeException);

    // Output form: a count byte of 0 gives an empty array.
    std::vector<uint8_t> out{1, 2, 3};
    p.Load({0x00});
    p.unpackField(out);
    EXPECT_TRUE(out.empty());
    std::vector<int32_t> ints;
    // The count byte 2 sizes the vector, then two four-byte values follow: 1 and 0xFFFFFFFF, which
    // is -1.
    p.Load({0x02, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    p.unpackField(ints);
    EXPECT_THAT(ints, ElementsAre(1, -1));

    // A count above the array's length fills the array, then fails; never past it.
    std::vector<int16_t> hundred(100, 0);
    // The count asks for 200 elements and the array holds 100. Those 100 take 200 bytes, so the
    // cursor stops at 1 + 200 before the failure.
    p.Load({200, 1, 0});
    EXPECT_THROW(p.unpackField(std::span<int16_t>(hundred), true), common::IndexOutOfRangeException);
    EXPECT_EQ(hundred[0], 1);
    EXPECT_EQ(p.m_offset, 1 + 200);
    std::vector<uint8_t> small(3);
    p.Load({5, 1, 2, 3, 4, 5});
    EXPECT_THROW(p.unpackField(std::span<uint8_t>(small), true), common::IndexOutOfRangeException);
    EXPECT_THAT(small, ElementsAre(1, 2, 3));
    // One count byte plus the three stored bytes; the fourth element is not consumed.
    EXPECT_EQ(p.m_offset, 4);

    // Without a count: as many as the array holds.
    std::vector<uint32_t> two(2);
    p.Load({1, 0, 0, 0, 2, 0, 0, 0});
    p.unpackField(std::span<uint32_t>(two));
    EXPECT_THAT(two, ElementsAre(1u, 2u));
    std::vector<int8_t> signedBytes(2);
    p.Load({0xFF, 0x7F});
    p.unpackField(std::span<int8_t>(signedBytes));
    EXPECT_THAT(signedBytes, ElementsAre(-1, 127));
    EXPECT_EQ(p.m_offset, 2);
}

TEST(FieldPacker, ArrayWritersWriteNoCount) {
    Probe p;
    const std::vector<int16_t> s16{-2, 1};
    const std::vector<uint32_t> u32{1};
    const std::vector<int8_t> s8{-1};
    p.body = [&](Probe& m) {
        // The three arrays follow each other with nothing between them, so a reader has to know
        // their lengths beforehand.
        m.packField(std::span<const int16_t>(s16));
        m.packField(std::span<const uint32_t>(u32));
        m.packField(std::span<const int8_t>(s8));
    };
    EXPECT_THAT(*p.Pack(), ElementsAre(0xFE, 0xFF, 0x01, 0x00, 0x01, 0, 0, 0, 0xFF));
}

TEST(FieldPacker, GeneralObjectsAndGenericArrays) {
    Probe p;
    auto beats = std::vector<Ostrel::JsonMsg::HeartBeatReq>(300);
    beats[0].heart = 9;
    // A length of 0 stands for the whole array, and true asks for the count byte. That byte also
    // limits how many elements are written, so 256 of the 300 are left out.
    p.body = [&](Probe& m) { m.packField(std::span<Ostrel::JsonMsg::HeartBeatReq>(beats), 0, true); };
    auto bytes = p.Pack();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 45u);  // count byte 44 (300 mod 256), then 44 one-byte messages
    EXPECT_EQ((*bytes)[0], 44);
    EXPECT_EQ((*bytes)[1], 9);

    // A length beyond the array fails once the elements before it are written.
    std::array<bool, 2> flags{true, false};
    Probe q;
    // The two flags land at positions 0 and 1 and stay there; the third step fails with the cursor
    // at 2.
    EXPECT_THROW(q.packField(std::span<bool>(flags), 3, false), common::IndexOutOfRangeException);
    EXPECT_EQ(q.m_offset, 2);

    // An enumeration value is its width's bytes; a message that writes nothing has no block.
    Probe r;
    Small seven = Small::Seven;
    r.packField(seven);
    EXPECT_EQ(r.m_offset, 1);
    EXPECT_EQ(r.m_buf[0], 7);
    // With no body set, packing this message yields no array, which the outer call treats like a
    // null object. The cursor of r stays at 1.
    Probe silent;
    EXPECT_THROW(r.packField(silent), common::NullReferenceException);
    EXPECT_EQ(r.m_offset, 1);
    EXPECT_THROW(r.packField(std::shared_ptr<Probe>()), common::NullReferenceException);
}

TEST(FieldPacker, GenericReaders) {
    Probe p;
    Small e{};
    p.Load({0x07});
    // The return value is the width read, one byte for this enumeration.
    EXPECT_EQ(p.unpackField(e), 1);
    EXPECT_EQ(e, Small::Seven);

    std::vector<int64_t> longs(2);
    EXPECT_EQ(p.unpackField(longs), 0);  // an array element: nothing read

    // The general-object reader: a count byte and bytes into a byte array; nothing for others.
    Ostrel::GeneralObject bytes = std::vector<uint8_t>(4, 0xEE);
    p.Load({2, 0x0A, 0x0B});
    // Two data bytes are stored and the rest keep EE. The result is 4 even so, while the cursor
    // has passed just the count and two bytes.
    EXPECT_EQ(p.unpackField(bytes), 4);
    EXPECT_THAT(std::get<std::vector<uint8_t>>(bytes), ElementsAre(0x0A, 0x0B, 0xEE, 0xEE));
    EXPECT_EQ(p.m_offset, 3);
    // An array of 64-bit integers is not read by this overload: it returns 0 and the cursor stays
    // at 3.
    Ostrel::GeneralObject others = std::vector<int64_t>(3);
    EXPECT_EQ(p.unpackField(others), 0);
    EXPECT_EQ(p.m_offset, 3);
    Ostrel::GeneralObject ints = std::vector<int32_t>(1);
    p.Load({1, 5, 0, 0, 0});
    EXPECT_EQ(p.unpackField(ints), 4);
    EXPECT_THAT(std::get<std::vector<int32_t>>(ints), ElementsAre(5));
    // A default object holds no array and is treated as null.
    Ostrel::GeneralObject none;
    EXPECT_THROW(p.unpackField(none), common::NullReferenceException);
}

TEST(FieldPacker, ValueOfLooksAheadWithoutMoving) {
    struct Peek : Probe {
        using MsgUnknownPacker::valueOf;
    } p;
    p.Load({0x01, 0x02, 0x03, 0x04});
    int32_t len = -1;
    EXPECT_EQ(p.valueOf(Ostrel::TypeOf<int16_t>(), len), 0x0201);
    EXPECT_EQ(len, 2);
    // The read starts at byte 01 again because the previous look-ahead did not move the cursor.
    EXPECT_EQ(p.valueOf(Ostrel::TypeOf<uint32_t>(), len), 0x04030201);
    EXPECT_EQ(p.valueOf(Ostrel::TypeOf<bool>(), len), 1);
    EXPECT_EQ(len, 1);
    // A message type has no fixed width to look at, so both the value and the length come back as
    // 0.
    EXPECT_EQ(p.valueOf(Probe::StaticType(), len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(p.m_offset, 0);
}

TEST(FieldPacker, StaticHelpers) {
    EXPECT_EQ(Ostrel::MsgUnknownPacker::swap(uint16_t{0x1234}), 0x3412);
    uint16_t v = 0xABCD;
    // The pointer form swaps in place, while the value form above returns the result.
    Ostrel::MsgUnknownPacker::swap(&v);
    EXPECT_EQ(v, 0xCDAB);

    EXPECT_EQ(Ostrel::MsgUnknownPacker::Utf8ToString(std::nullopt), "");
    EXPECT_EQ(Ostrel::MsgUnknownPacker::Utf8ToString(ByteArray{}), "");
    // Text ends at the first zero byte, so the c after it is dropped.
    EXPECT_EQ(Ostrel::MsgUnknownPacker::Utf8ToString(ByteArray{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(Ostrel::MsgUnknownPacker::Utf8ToString(ByteArray{0xE4, 0xB8, 0xAD}), "\xE4\xB8\xAD");

    std::vector<int32_t> dst(3, 0);
    const std::vector<int32_t> src{1, 2, 3, 4};
    EXPECT_FALSE(Ostrel::MsgUnknownPacker::ArrayCopy<int32_t>(std::nullopt, dst, 0, 0, 1));
    // The numbers are source start, destination start and count. A count of 0 here copies
    // everything from source index 1 on, which is 2, 3, 4.
    EXPECT_TRUE(Ostrel::MsgUnknownPacker::ArrayCopy<int32_t>(std::span<const int32_t>(src), dst, 1, 0, 0));
    EXPECT_THAT(dst, ElementsAre(2, 3, 4));
    // Three elements from index 2 would need five in a source of four.
    EXPECT_THROW(Ostrel::MsgUnknownPacker::ArrayCopy<int32_t>(std::span<const int32_t>(src), dst, 2, 0, 3),
                 common::ArgumentException);
}

TEST(MsgIds, EqualityHashAndEquals) {
    const TMsgIds a(6, 18, true, 5);
    EXPECT_EQ(a, TMsgIds(6, 18, true, 5));
    EXPECT_EQ(a.GetHashCode(), TMsgIds(6, 18, true, 5).GetHashCode());
    EXPECT_NE(a, TMsgIds(6, 18, true, 6));
    EXPECT_NE(a, TMsgIds(6, 18, false, 5));
    EXPECT_NE(a, TMsgIds(7, 18, true, 5));
    EXPECT_TRUE(a.Equals(TMsgIds(6, 18, true, 5)));
    EXPECT_FALSE(a.Equals(5));
    // Equal numbers are not enough: an object of another type is not equal.
    EXPECT_FALSE(a.Equals(Ostrel::CMsgIds(6, 18, true, 5)));
    // The first two ids fill the top two bytes, the flag sets 0x100 and the last value is mixed in
    // by exclusive or, which gives 0x06120105.
    EXPECT_EQ(a.GetHashCode(), static_cast<int32_t>(((6u << 24) | (18u << 16) | 0x100u) ^ 5u));
    // With the top bit set, the hash becomes a negative int.
    EXPECT_EQ(TMsgIds(0xFF, 0, false, 0).GetHashCode(), static_cast<int32_t>(0xFF000000u));
    // The two equal ids collapse into one entry and the default one is separate, hence 2.
    std::unordered_set<TMsgIds> set{a, TMsgIds(6, 18, true, 5), TMsgIds()};
    EXPECT_EQ(set.size(), 2u);

    Probe fresh;
    EXPECT_EQ(fresh.Ids(), TMsgIds(0, 0, false, 0));
}

TEST(FieldPacker, DebugTextForwarders) {
    using Ostrel::MsgUnknownPacker;
    // The second argument selects hexadecimal, as the next case shows with 0x1, which has no
    // leading zero.
    EXPECT_EQ(MsgUnknownPacker::ToString(std::vector<int32_t>{1, 2, 3}, false), "[3]{1, 2, 3 }");
    EXPECT_EQ(MsgUnknownPacker::AryToString(std::vector<uint8_t>{1, 0xAB}, true), "[2]{0x1, 0xAB }");
    // Nested lists put inner lists on lines of their own and separate their values with
    // semicolons, unlike the flat form.
    EXPECT_EQ(MsgUnknownPacker::ToString(std::vector<std::vector<int32_t>>{{1, 2}, {3}}, false),
              "[2]{\n  [2]{ 1 ;  2 },\n  [1]{ 3 },\n}");
    EXPECT_EQ(MsgUnknownPacker::ToString(std::map<int32_t, std::string>{{1, "a"}, {2, "b"}}, false),
              "[2]{1:a, 2:b}");
    EXPECT_EQ(Ostrel::JsonMsg::HeartBeatReq().ToString(), "Ostrel.JsonMsg.HeartBeatReq");
}

}  // namespace
