// The one-pass GB18030 conversions against ICU's own converter, on every code point, every two-
// and four-byte sequence shape, and ill-formed input in both directions.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analytics/TextUtils.h"

namespace {

namespace Utils = Ostrel::Utils;
using Bytes = std::vector<std::uint8_t>;

// ICU's answers, computed the long way: UTF-8 to UTF-16 with U+FFFD for ill-formed bytes, then
// GB18030; and GB18030 to UTF-16, cut at the first NUL, then UTF-8.
class Icu {
  public:
    Icu() {
        UErrorCode err = U_ZERO_ERROR;
        cv_ = ucnv_open("GB18030", &err);
    }
    ~Icu() { ucnv_close(cv_); }

    // Cuts the text at the first NUL before converting; without one, find gives npos and substr
    // keeps the whole string. No UTF-8 byte yields more than one UTF-16 unit, ill-formed ones
    // included, so one unit per byte plus one is enough room.
    Bytes Encode(const std::string& text) {
        const std::string cut = text.substr(0, text.find('\0'));
        std::vector<UChar> units(cut.size() + 1);
        int32_t len = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &len, cut.data(),
                             static_cast<int32_t>(cut.size()), 0xFFFD, nullptr, &err);
        // GB18030 needs at most four bytes for a UTF-16 unit; the 8 on top keeps the buffer
        // non-empty even for empty text.
        std::vector<char> out(static_cast<std::size_t>(len) * 4 + 8);
        const int32_t n =
            ucnv_fromUChars(cv_, out.data(), static_cast<int32_t>(out.size()), units.data(), len, &err);
        EXPECT_TRUE(U_SUCCESS(err));
        return Bytes(out.begin(), out.begin() + n);
    }

    std::string Decode(const Bytes& data) {
        std::vector<UChar> units(data.size() + 1);
        UErrorCode err = U_ZERO_ERROR;
        int32_t len = ucnv_toUChars(cv_, units.data(), static_cast<int32_t>(units.size()),
                                    reinterpret_cast<const char*>(data.data()),
                                    static_cast<int32_t>(data.size()), &err);
        // Setting len to i also ends the loop, so only the first NUL counts. The cut comes after
        // conversion, not before, so that a zero byte inside a broken sequence is first judged by
        // the converter.
        for (int32_t i = 0; i < len; ++i)
            if (units[static_cast<std::size_t>(i)] == 0) len = i;
        // Three UTF-8 bytes per unit is the worst case: a basic-plane character takes three for
        // one unit, a supplementary one four for two units.
        std::string out(static_cast<std::size_t>(len) * 3 + 1, '\0');
        int32_t n = 0;
        u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, units.data(), len, 0xFFFD,
                           nullptr, &err);
        EXPECT_TRUE(U_SUCCESS(err));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

  private:
    UConverter* cv_ = nullptr;
};

// Encodes one code point by hand, so the expected text depends on neither converter. U+4E2D
// becomes E4 B8 AD: the top four bits 4 go into 0xE0, then 0x38 and 0x2D into trail bytes.
// Surrogates are not refused here, so the caller has to leave them out.
std::string Utf8(std::uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Passes the largest int32 as the second argument and ignores the value left in len; the tests
// compare the returned bytes alone.
Bytes Encode(const std::string& text) {
    std::int32_t len = 0;
    return Utils::Utf8StringToGBKBytes(text, 0x7FFFFFFF, len);
}

TEST(Gb18030, EveryCodePointEncodesAndDecodesAsIcuDoes) {
    Icu icu;
    // Runs of 64 code points, each run checked whole in both directions; a run that crosses the
    // surrogates holds only the code points around them.
    for (std::uint32_t first = 1; first <= 0x10FFFF; first += 64) {
        std::string text;
        for (std::uint32_t c = first; c < first + 64 && c <= 0x10FFFF; ++c)
            if (c < 0xD800 || c > 0xDFFF) text += Utf8(c);
        // Runs start at 1, 65 and so on, so one covers U+D7C1 to U+D800 and loses just its last
        // code point, and the one from U+DFC1 keeps just U+E000. The 31 runs between them are
        // empty and have nothing to compare.
        if (text.empty()) continue;
        const Bytes expected = icu.Encode(text);
        ASSERT_EQ(Encode(text), expected) << "run from U+" << std::hex << first;
        ASSERT_EQ(Utils::GBKBytesToUtf8String(expected), text) << "run from U+" << std::hex << first;
    }
}

TEST(Gb18030, IllFormedUtf8BecomesWhatIcuMakesOfIt) {
    // Covers lone trail bytes, overlong forms, surrogates, values above U+10FFFF, bytes that UTF-8
    // never uses and truncated sequences. The last entries put valid characters around the damage,
    // so the number of replacement characters and the point where decoding resumes must both match
    // ICU.
    const std::vector<std::string> cases = {
        "\x80",
        "\xBF",
        "\xC0\x80",
        "\xC1\xBF",
        "\xC2",
        "\xE4\xB8",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",              // a high surrogate
        "\xED\xBF\xBF",              // a low surrogate
        "\xED\xA0\xBD\xED\xB8\x80",  // a surrogate pair written one half at a time
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xF0\x9F\x98",
        "a\xE4\xB8\xAD\xE4\xB8",
        "\xE4\xB8\xAD\x80\xE4\xB8\xAD",
        "\xC3\xA9\xFF\xC3\xA9x"};
    Icu icu;
    for (const std::string& text : cases) EXPECT_EQ(Encode(text), icu.Encode(text)) << text;

    // The fixed seed gives the same inputs on each run with a given standard library, so a
    // reported round number can be replayed.
    std::mt19937 rng(18030);
    std::uniform_int_distribution<int> len(1, 24), byte(0, 255), pick(0, 3);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = len(rng); i > 0; --i) {
            // mostly plausible lead and trail bytes, so that near-valid sequences come up often
            const int kind = pick(rng);
            // Kind 0 is any byte, NUL included, which also exercises the cut; kind 1 gives 0x80 to
            // 0xBF, kind 2 gives 0xE0 to 0xFF, and kind 3 the letters 'a' to 'p'.
            text += static_cast<char>(kind == 0   ? byte(rng)
                                      : kind == 1 ? 0x80 | (byte(rng) & 0x3F)
                                      : kind == 2 ? 0xE0 | (byte(rng) & 0x1F)
                                                  : 'a' + (byte(rng) & 0x0F));
        }
        ASSERT_EQ(Encode(text), icu.Encode(text)) << "round " << round;
    }
}

TEST(Gb18030, EveryTwoAndFourByteShapeDecodesAsIcuDoes) {
    Icu icu;
    // A failed ASSERT_EQ returns from this lambda only, so the loops go on and report further
    // failing inputs. The inner lambda runs just on failure and lists the input bytes as decimal
    // numbers.
    const auto check = [&](const Bytes& data) {
        ASSERT_EQ(Utils::GBKBytesToUtf8String(data), icu.Decode(data)) << [&] {
            std::string hex;
            for (std::uint8_t b : data) hex += " " + std::to_string(b);
            return hex;
        }();
    };
    for (int b1 = 0x80; b1 <= 0xFF; ++b1) {
        check({static_cast<std::uint8_t>(b1)});
        for (int b2 = 0; b2 <= 0xFF; ++b2) {
            check({static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2)});
            // The extra 'x' shows whether a bad pair swallows the byte after it or leaves it to be
            // decoded on its own.
            check({static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2), 'x'});
        }
    }
    // Four-byte sequences: every one of the basic plane's range one by one, the supplementary
    // planes and the unassigned leads in runs of a hundred.
    for (int b1 = 0x81; b1 <= 0xFE; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2) {
            Bytes run;
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    const Bytes one = {static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2),
                                       static_cast<std::uint8_t>(b3), static_cast<std::uint8_t>(b4)};
                    if (b1 <= 0x84) {
                        check(one);
                    } else {
                        run.insert(run.end(), one.begin(), one.end());
                        // 400 bytes are a hundred sequences. Each b1 and b2 pair has 126 * 10 =
                        // 1260 of them, so twelve full runs are checked here and the last 60
                        // sequences after the loops.
                        if (run.size() == 400) {
                            check(run);
                            run.clear();
                        }
                    }
                }
            if (!run.empty()) check(run);
        }
    // Truncated and broken sequences, NULs, and bytes after a NUL.
    const std::vector<Bytes> cases = {{0x81, 0x30},
                                      {0x81, 0x30, 0x81},
                                      {0x81, 0x30, 0x20, 0x30},
                                      {0x81, 0x30, 0x81, 0x20},
                                      {0x81, 0x7F},
                                      {0xD6, 0xD0, 0x00, 0xFF},
                                      {0x00, 0x81},
                                      {0x61, 0x81, 0x00},
                                      {0x81, 0x00, 0xD6, 0xD0},
                                      {0xE3, 0x32, 0x9A, 0x35},
                                      {0xE3, 0x32, 0x9A, 0x36},
                                      {0x84, 0x31, 0xA5, 0x30}};
    // The last three entries sit on range limits: E3 32 9A 35 is U+10FFFF and the next one lies
    // past the end of Unicode, while 84 31 A5 30 is one step past the sequence for U+FFFF.
    for (const Bytes& data : cases) check(data);

    std::mt19937 rng(54936);
    std::uniform_int_distribution<int> len(1, 24), byte(0, 255), pick(0, 3);
    for (int round = 0; round < 20000; ++round) {
        Bytes data;
        for (int i = len(rng); i > 0; --i) {
            const int kind = pick(rng);
            // Kind 1 gives lead bytes 0x81 to 0xFE and kind 2 the digits 0x30 to 0x39, the two
            // halves of a four-byte sequence, so whole and nearly whole sequences turn up often.
            data.push_back(static_cast<std::uint8_t>(kind == 0   ? byte(rng)
                                                     : kind == 1 ? 0x81 + byte(rng) % 0x7E
                                                     : kind == 2 ? 0x30 + byte(rng) % 10
                                                                 : 'a' + (byte(rng) & 0x0F)));
        }
        check(data);
    }
}

}  // namespace
