/*
 * Pins down the text and byte helpers: GB18030 and UTF-8 conversion, array copies, integer and bit
 * reads, MD5 and address texts. Many tests are tables of input and expected output, so a new edge
 * case is usually one more row. Limits are counted in bytes or UTF-16 units rather than
 * characters, so a cut may split a character. The decoders that take a writable buffer also change
 * it, which is why several tests check the input after the call.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "analytics/TextUtils.h"
#include "common/Errors.h"

namespace {

namespace Utils = Ostrel::Utils;
using Bytes = std::vector<std::uint8_t>;

const std::string kZhong = "\xe4\xb8\xad";     // U+4E2D, GB18030 D6 D0
const std::string kWen = "\xe6\x96\x87";       // U+6587, GB18030 CE C4
const std::string kGrin = "\xf0\x9f\x98\x80";  // U+1F600, outside the basic plane

// Takes int so that character literals and values above 127 can share a list without narrowing
// errors; each is converted to one byte.
Bytes B(std::initializer_list<int> v) {
    return Bytes(v.begin(), v.end());
}

TEST(TextCut, RemoveCharsUnused) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL. As a plain literal the text would already end at "ab"
    // and the cut would not be exercised.
    EXPECT_EQ(Utils::RemoveCharsUnused("ab\0cd"s), "ab");
    EXPECT_EQ(Utils::RemoveCharsUnused("\0ab"s), "");
    EXPECT_EQ(Utils::RemoveCharsUnused(""), "");
    EXPECT_EQ(Utils::RemoveCharsUnused(kZhong), kZhong);
}

TEST(Gb18030, MaximumFormsCutAtAByteCount) {
    struct Case {
        std::string text;
        // A byte count of the GB18030 output. Here 0 means no bytes at all, unlike in the
        // fixed-length form.
        int max;
        Bytes expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {kZhong + kWen, 3, B({0xD6, 0xD0, 0xCE})},  // second character split
        {kZhong + kWen, 4, B({0xD6, 0xD0, 0xCE, 0xC4})},
        {kZhong + kWen, 100, B({0xD6, 0xD0, 0xCE, 0xC4})},
        {"abc", 0, {}},
        {"abc", 3, B({'a', 'b', 'c'})},  // exactly the maximum: whole
        {"ab\0cd"s, 10, B({'a', 'b'})},
        {kGrin, 2, B({0x94, 0x39})},
        {kGrin, 4, B({0x94, 0x39, 0xFC, 0x36})},
        {"\xc3\xa9", 10, B({0xA8, 0xA6})},          // U+00E9
        {"\x80", 10, B({0x84, 0x31, 0xA4, 0x37})},  // ill-formed UTF-8 becomes U+FFFD
        {"a\xff"
         "b",
         10, B({'a', 0x84, 0x31, 0xA4, 0x37, 'b'})},
    };
    for (const auto& c : cases) {
        // Starts at a value no case produces, so an output length left unwritten is noticed, also
        // for empty results.
        std::uint16_t len16 = 999;
        // The type of the maximum selects the overload; each row runs through the 16-bit and the
        // 32-bit form and must give the same bytes.
        EXPECT_EQ(Utils::Utf8StringToGBKBytes(c.text, static_cast<std::uint16_t>(c.max), len16), c.expected)
            << c.text << " max " << c.max;
        EXPECT_EQ(len16, c.expected.size());
        std::int32_t len32 = 999;
        EXPECT_EQ(Utils::Utf8StringToGBKBytes(c.text, static_cast<std::int32_t>(c.max), len32), c.expected);
        EXPECT_EQ(len32, static_cast<std::int32_t>(c.expected.size()));
    }
    std::int32_t len = 0;
    EXPECT_THROW(Utils::Utf8StringToGBKBytes("abc", -1, len), common::OverflowException);
}

TEST(Gb18030, FixedLengthAndIntoArrayForms) {
    // This form returns exactly the requested number of bytes, padding with zeros or cutting.
    EXPECT_EQ(Utils::Utf8StringToGBKBytes("abc", 5), B({'a', 'b', 'c', 0, 0}));
    // A length of 0 means no fixed length: the text comes back whole.
    EXPECT_EQ(Utils::Utf8StringToGBKBytes("abc", 0), B({'a', 'b', 'c'}));
    EXPECT_EQ(Utils::Utf8StringToGBKBytes("abcdef", 2), B({'a', 'b'}));
    // The character takes two bytes, leaving one to pad.
    EXPECT_EQ(Utils::Utf8StringToGBKBytes(kZhong, 3), B({0xD6, 0xD0, 0}));
    EXPECT_THROW(Utils::Utf8StringToGBKBytes("abc", -2), common::OverflowException);

    Bytes into = B({9, 9, 9, 9, 9});
    auto same = Utils::Utf8StringToGBKBytes(kZhong + "x", into);
    // The result refers to the caller's own storage, so it must not outlive that array.
    EXPECT_EQ(same.data(), into.data());
    // Only the encoded bytes are written: no terminator follows, and the old 9s remain.
    EXPECT_EQ(into, B({0xD6, 0xD0, 'x', 9, 9}));
    Bytes small = B({9});
    Utils::Utf8StringToGBKBytes(kZhong, small);
    // An array that is too small cuts the output without an error, even inside a character.
    EXPECT_EQ(small, B({0xD6}));
}

// Compares with ICU's one-shot conversion, so the expected bytes are not typed in by hand.
TEST(Gb18030, MatchesIcusOwnConversion) {
    const std::string text = "ASCII " + kZhong + kWen + kGrin + "\xc3\xa9\xe2\x82\xac end";
    char expected[128];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("GB18030", "UTF-8", expected, sizeof expected, text.data(),
                                   static_cast<int32_t>(text.size()), &err);
    // A full buffer would also set a failure code, so passing this means that n bytes really lie
    // within expected.
    ASSERT_TRUE(U_SUCCESS(err));
    std::int32_t len = 0;
    EXPECT_EQ(Utils::Utf8StringToGBKBytes(text, 1000, len), Bytes(expected, expected + n));
}

TEST(Decoders, CutAtNulAndTerminatorSlot) {
    EXPECT_EQ(Utils::GBKBytesToUtf8String(B({0xD6, 0xD0, 0, 0})), kZhong);
    EXPECT_EQ(Utils::GBKBytesToUtf8String(B({0xD6, 0xD0, 0xCE, 0xC4, 0x94, 0x39, 0xFC, 0x36})),
              kZhong + kWen + kGrin);
    EXPECT_EQ(Utils::GBKBytesToUtf8String({}), "");
    // The lead byte 0xD6 has lost its second byte, and the remainder decodes to U+FFFD.
    EXPECT_EQ(Utils::GBKBytesToUtf8String(B({'a', 0xD6})), "a\xef\xbf\xbd");  // split character

    Bytes abc = B({'a', 'b', 'c'});
    // The last byte of a writable buffer is treated as the terminator slot and overwritten with 0
    // before decoding. A buffer filled to the end therefore loses its final byte: "abc" reads as
    // "ab".
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(abc), "ab");
    EXPECT_EQ(abc, B({'a', 'b', 0}));
    Bytes a0b0 = B({'a', 0, 'b', 0});
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(a0b0), "a");
    Bytes empty;
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(empty), "");
    // 0xC3 opens a two-byte sequence that 'b' does not continue: it is replaced alone and 'b'
    // survives. The closing 0 fills the terminator slot, so 0xFF is still decoded.
    Bytes bad = B({'a', 0xC3, 'b', 0xFF, 0});
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(bad),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");

    const Bytes range = B({'x', 'a', 'b', 0, 'c', 'y'});
    // Index 1 and count 4 cover a, b, NUL and c; decoding stops at the NUL.
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(std::span<const std::uint8_t>(range), 1, 4), "ab");
    // The range form reserves no terminator slot, so its last byte counts as text.
    EXPECT_EQ(Utils::Utf8BytesToUtf8String(std::span<const std::uint8_t>(range), 4, 2), "cy");
    EXPECT_EQ(range.back(), 'y');  // not modified
    // Negative values fail, and so does a range past the six bytes: 5 + 2 and 0 + 7 both reach 7.
    for (auto [index, count] : {std::pair{-1, 1}, {0, -1}, {5, 2}, {0, 7}}) {
        EXPECT_THROW(Utils::Utf8BytesToUtf8String(std::span<const std::uint8_t>(range), index, count),
                     common::ArgumentOutOfRangeException);
    }
}

TEST(Decoders, EncodedBytesByName) {
    Bytes utf8 = B({'h', 'i', '!'});
    EXPECT_EQ(Utils::EncodedBytesToString(utf8, "utf-8"), "hi");
    EXPECT_EQ(utf8.back(), 0);
    // The trailing 0xFF falls into the terminator slot, so it is overwritten and never decoded.
    Bytes gb = B({0xD6, 0xD0, 0xCE, 0xC4, 0xFF});
    EXPECT_EQ(Utils::EncodedBytesToString(gb, "GB18030"), kZhong + kWen);
    Bytes empty;
    // An empty buffer is answered before the encoding name is looked up, so an unknown name goes
    // unreported here.
    EXPECT_EQ(Utils::EncodedBytesToString(empty, "no-such"), "");
    Bytes some = B({1, 2});
    EXPECT_THROW(Utils::EncodedBytesToString(some, "no-such-encoding"), common::ArgumentException);
    EXPECT_THROW(Utils::EncodedBytesToString(some, ""), common::ArgumentException);
}

TEST(Buffers, NulTerminatedAndCounted) {
    using namespace std::string_literals;
    EXPECT_EQ(Utils::Utf8StringToUtf8Bytes("ab"), B({'a', 'b', 0}));
    EXPECT_EQ(Utils::Utf8StringToUtf8Bytes("a\0b"s), B({'a', 0, 'b', 0}));  // inner NUL kept
    EXPECT_EQ(Utils::Utf8StringToUtf8Bytes(kZhong), B({0xE4, 0xB8, 0xAD, 0}));
    // The leading count includes the terminator: three characters plus NUL give 4.
    EXPECT_EQ(Utils::CreateByteArray("abc", true), B({4, 'a', 'b', 'c', 0}));
    EXPECT_EQ(Utils::CreateByteArray("", true), B({1, 0}));
    EXPECT_EQ(Utils::CreateByteArray("", false), B({0}));
    const Bytes long255 = Utils::CreateByteArray(std::string(255, 'z'), true);
    // One count byte, 255 characters and one NUL. The count of 256 does not fit in a byte and
    // wraps to 0, so a reader cannot rely on it for texts this long.
    EXPECT_EQ(long255.size(), 257u);
    EXPECT_EQ(long255.front(), 0);  // 256 modulo 256
}

TEST(Arrays, ArrayCopyForms) {
    const Bytes src = B({1, 2, 3, 4});
    Bytes dst(3, 0);
    Utils::ArrayCopy(src, 1, dst, 0, 3);
    EXPECT_EQ(dst, B({2, 3, 4}));
    // The copy is all or nothing: 2 + 3 exceeds the four source bytes, so not even the two
    // available ones are moved.
    Utils::ArrayCopy(src, 2, dst, 0, 3);  // source range does not fit: nothing
    EXPECT_EQ(dst, B({2, 3, 4}));
    Utils::ArrayCopy(src, 0, dst, 1, 3);  // destination range does not fit: nothing
    EXPECT_EQ(dst, B({2, 3, 4}));
    // Negative arguments throw, while ranges that are merely too long are skipped silently.
    EXPECT_THROW(Utils::ArrayCopy(src, -1, dst, 0, 1), common::ArgumentOutOfRangeException);
    EXPECT_THROW(Utils::ArrayCopy(src, 0, dst, 0, -1), common::ArgumentOutOfRangeException);
    Utils::ArrayCopy(src, 0, dst, 0, 0x7FFFFFFF);  // an oversized length copies nothing
    EXPECT_EQ(dst, B({2, 3, 4}));

    // Without a length, the smaller of the two sizes is copied: 3 here, and 4 into the six-byte
    // array below.
    Utils::ArrayCopy(src, dst);
    EXPECT_EQ(dst, B({1, 2, 3}));
    Bytes wide(6, 9);
    Utils::ArrayCopy(src, wide);
    EXPECT_EQ(wide, B({1, 2, 3, 4, 9, 9}));

    Bytes limited(4, 0);
    Utils::ArrayCopy(src, limited, 2);
    EXPECT_EQ(limited, B({1, 2, 0, 0}));
    EXPECT_THROW(Utils::ArrayCopy(src, limited, -1), common::ArgumentOutOfRangeException);

    Bytes text(5, 9);
    Utils::ArrayCopy("ab", text);
    // The text form adds a NUL after the text and leaves the bytes behind it alone.
    EXPECT_EQ(text, B({'a', 'b', 0, 9, 9}));
    Bytes tight(2, 9);
    Utils::ArrayCopy("ab", tight);  // terminator lost
    EXPECT_EQ(tight, B({'a', 'b'}));
}

TEST(Arrays, GetIntIsLittleEndian) {
    const Bytes data = B({1, 2, 3, 4, 0xFF, 0xFF});
    EXPECT_EQ(Utils::GetInt(data, 0), 0x04030201);
    // Bytes 3, 4, FF, FF fill the sign bit too, so the result is negative.
    EXPECT_EQ(Utils::GetInt(data, 2), static_cast<std::int32_t>(0xFFFF0403));
    std::int32_t offset = 0;
    // The pointer form moves the offset along as it reads, so calls can be chained.
    EXPECT_EQ(Utils::GetInt(data, &offset), 0x04030201);
    EXPECT_EQ(offset, 4);
    EXPECT_THROW(Utils::GetInt(data, &offset), common::IndexOutOfRangeException);
    // The offset advances byte by byte, before each access is checked, and is not restored on
    // failure: from 4 it passes bytes 4 and 5, then fails on 6. Callers cannot retry from it.
    EXPECT_EQ(offset, 7);  // one past byte 6, the one that failed
    EXPECT_THROW(Utils::GetInt(data, 3), common::IndexOutOfRangeException);
    EXPECT_THROW(Utils::GetInt(data, -1), common::IndexOutOfRangeException);
}

TEST(Bits, BitTestsAndAllOk) {
    struct Case {
        std::int32_t value, index;
        bool is1;
    };
    // 5 is binary 101, so bits 0 and 2 are set. An index outside 0 to 31 reads as a clear bit;
    // shifting by such an amount would be undefined in C++.
    const Case cases[] = {{5, 0, true},   {5, 1, false},  {5, 2, true},           {5, 32, false},
                          {5, -1, false}, {-1, 31, true}, {0x40000000, 30, true}, {0, 31, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::BitIs1(c.value, c.index), c.is1) << c.value << " " << c.index;
        EXPECT_EQ(Utils::BitIs0(c.value, c.index), !c.is1) << c.value << " " << c.index;
    }
    // An empty list holds no failure and counts as ok, whereas a null list does not.
    EXPECT_TRUE(Utils::AllOk(std::vector<bool>{}));
    EXPECT_FALSE(Utils::AllOk(std::vector<bool>{true, false, true}));
    EXPECT_TRUE(Utils::AllOk(std::vector<bool>{true, true}));
    EXPECT_FALSE(Utils::AllOk(nullptr));
}

TEST(Digest, Md5IsLowerCaseHex) {
    // The digests are compared as text, so the lower-case digits are part of the contract.
    EXPECT_EQ(Utils::MD5Encrypt(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Utils::MD5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Utils::MD5Encrypt(kZhong), "aed1dfbc31703955e64806b799b67645");
}

TEST(Addresses, IpTextsBothWays) {
    // The highest byte is the first part: C0 A8 01 05 is 192.168.1.5.
    EXPECT_EQ(Utils::IpString(0xC0A80105), "192.168.1.5");
    // Each part is padded on the left with spaces to three characters, which keeps the width
    // constant.
    EXPECT_EQ(Utils::IpStringFormated(0x0A000001), " 10.  0.  0.  1");
    EXPECT_EQ(Utils::IpStringFormated(0xFFFFFFFF), "255.255.255.255");

    struct Case {
        const char* text;
        std::uint32_t ip;
    };
    // Fewer than four parts give 0 rather than an error. 300 is 0x12C, yet only its low byte 0x2C
    // shows and the third part stays 3, with no carry. Blanks around a number, a leading plus and
    // -0 are accepted.
    const Case ok[] = {{"192.168.1.5", 0xC0A80105},
                       {"1.2.3", 0},
                       {"", 0},
                       {"1.2.3.300", 0x0102032C},
                       {"1.2.3.4.5", 0x01020304},
                       {" 1.+2.3 .4", 0x01020304},
                       {"-0.0.0.1", 1}};
    for (const auto& c : ok) EXPECT_EQ(Utils::StringToIp(c.text), c.ip) << c.text;
    // An empty part is an error once there are four of them: "1.2.3." throws, while "1.2.3" above
    // gives 0.
    for (const char* bad : {"1.2.3.", "a.b.c.d", "1..2.3", "1.2.3.0x1", "1.2.3.4.x"}) {
        if (std::string_view(bad) == "1.2.3.4.x") {
            EXPECT_EQ(Utils::StringToIp(bad), 0x01020304u);  // parts beyond the fourth are ignored
        } else {
            EXPECT_THROW(Utils::StringToIp(bad), common::FormatException) << bad;
        }
    }
    // 4294967296 is 2 to the power 32, one more than a 32-bit part can hold. A negative number is
    // likewise an overflow, not a format error.
    EXPECT_THROW(Utils::StringToIp("1.2.3.4294967296"), common::OverflowException);
    EXPECT_THROW(Utils::StringToIp("1.2.3.-1"), common::OverflowException);
}

TEST(Addresses, GetIpFromREPAndIsIPv6) {
    struct Case {
        const char* text;
        int port;
        const char* host;
    };
    // The text must end in a colon and exactly the given port, so port 9090 does not match 19090.
    // One opening bracket at the start and one closing bracket at the end are dropped
    // independently; any other closing bracket, or an empty host, gives an empty result. An
    // opening bracket further in is kept.
    const Case cases[] = {
        {"192.168.1.5:9090", 9090, "192.168.1.5"},
        {"[fe80::1]:9090", 9090, "fe80::1"},
        {"host:8080", 9090, ""},
        {"fe80::1:9090", 9090, "fe80::1"},  // bracketless IPv6 yields its address
        {"[abc:9090", 9090, "abc"},
        {"abc]:9090", 9090, "abc"},
        {"[a]b]:9090", 9090, ""},
        {"[a]b:9090", 9090, ""},
        {":9090", 9090, ""},
        {"[]:9090", 9090, ""},
        {"x[y:9090", 9090, "x[y"},
        {"h:19090", 9090, ""},
        {"h:9090 ", 9090, ""},
        {"h:-1", -1, "h"},
        {"h:9090", 909, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::GetIpFromREP(c.text, c.port), c.host) << c.text;

    // A single colon, as between address and port, does not make an address IPv6.
    EXPECT_FALSE(Utils::IsIPv6("1.2.3.4:80"));
    EXPECT_TRUE(Utils::IsIPv6("::1"));
    EXPECT_FALSE(Utils::IsIPv6(""));
}

TEST(Display, GetSubStringWithDotCountsCodeUnits) {
    struct Case {
        std::string src;
        // Three units are set aside for the dots whether or not they are added, so at most cnt - 3
        // units of text remain: 8 keeps 5.
        int cnt;
        bool dot;
        std::string expected;
    };
    // Each of the Chinese characters is one UTF-16 unit and the emoji two. Two emoji with cnt 6
    // keep 3 units, one and a half emoji, and the lone half turns into U+FFFD.
    const Case cases[] = {
        {"abcdefgh", 8, true, "abcde..."},
        {"abcdefgh", 8, false, "abcde"},
        {"abcde", 8, true, "abcde"},
        {"abcdef", 8, true, "abcde..."},  // cnt - 2 characters: still cut
        {"abc", 3, true, "..."},
        {"", 3, false, ""},
        {kZhong + kWen + kZhong + kWen, 6, true, kZhong + kWen + kZhong + "..."},
        {kZhong + kWen + kZhong, 6, true, kZhong + kWen + kZhong},
        {kGrin + kGrin, 6, false, kGrin + "\xef\xbf\xbd"},  // the cut splits a surrogate pair
        {kGrin, 5, false, kGrin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::GetSubStringWithDot(c.src, c.cnt, c.dot), c.expected) << c.src;
    // 2 - 3 would ask for a negative length, so counts below 3 are refused.
    EXPECT_THROW(Utils::GetSubStringWithDot("abc", 2, true), common::ArgumentOutOfRangeException);
}

}  // namespace
