#include "Gb18030.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Ostrel::Utils::gb18030 {
namespace {

// Two-byte characters: lead 0x81..0xFE, trail 0x40..0xFE (0x7F is never a trail).
constexpr int kLeads = 0xFE - 0x81 + 1;
constexpr int kTrails = 0xFE - 0x40 + 1;
// Four-byte characters count linearly from 81 30 81 30; those up to 84 31 A4 39 are the rest of
// the BMP, those from 90 30 81 30 on the supplementary planes.
constexpr std::uint32_t kBmpLinear = 39420;
constexpr std::uint32_t kSupplementaryLead = 0x90;

constexpr std::uint32_t Linear(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    return ((static_cast<std::uint32_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 +
           (b4 - 0x30);
}

struct Tables {
    // Code point to bytes, packed big-endian: values up to 0xFFFF are two bytes, larger ones four;
    // 0 where ICU gave something else (the caller then takes ICU's path).
    std::array<std::uint32_t, 0x10000> encode{};
    // Bytes to BMP code point; 0 where the sequence is not a plain round trip of ICU's.
    std::array<std::uint16_t, kLeads * kTrails> decode2{};
    std::array<std::uint16_t, kBmpLinear> decode4{};
};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

std::unique_ptr<Tables> Build() {
    auto t = std::make_unique<Tables>();
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cv(ucnv_open("GB18030", &err));
    if (U_FAILURE(err)) return t;  // empty tables: every text takes ICU's path

    // Every BMP code point from 0x80 on but the surrogates, in one call with offsets.
    std::vector<UChar> units;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) units.push_back(static_cast<UChar>(c));
    std::vector<char> bytes(units.size() * 4);
    std::vector<int32_t> offsets(bytes.size());
    char* target = bytes.data();
    const UChar* source = units.data();
    ucnv_fromUnicode(cv.get(), &target, bytes.data() + bytes.size(), &source, units.data() + units.size(),
                     offsets.data(), true, &err);
    if (U_FAILURE(err)) return t;
    const auto produced = static_cast<std::size_t>(target - bytes.data());
    for (std::size_t i = 0; i < produced;) {
        std::size_t j = i;
        while (j < produced && offsets[j] == offsets[i]) ++j;
        const auto c = static_cast<std::uint16_t>(units[static_cast<std::size_t>(offsets[i])]);
        std::uint32_t packed = 0;
        for (std::size_t k = i; k < j; ++k) packed = packed << 8 | static_cast<std::uint8_t>(bytes[k]);
        const std::size_t n = j - i;
        const bool four = n == 4 && (packed >> 16 & 0xFF) >= 0x30 && (packed >> 16 & 0xFF) <= 0x39;
        const bool two = n == 2 && packed >= 0x8140;
        if (four || two) t->encode[c] = packed;
        i = j;
    }

    // The decoding tables invert the encoding one; ICU then confirms each entry, so one-way
    // mappings are left to its own path.
    std::vector<char> candidates;
    std::vector<std::uint16_t> expected;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        const std::uint32_t p = t->encode[c];
        if (p == 0) continue;
        if (p > 0xFFFF) {
            const std::uint32_t lin = Linear(p >> 24, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
            if (lin >= kBmpLinear) continue;
            t->decode4[lin] = static_cast<std::uint16_t>(c);
            for (int s = 24; s >= 0; s -= 8) candidates.push_back(static_cast<char>(p >> s & 0xFF));
        } else {
            t->decode2[static_cast<std::size_t>(((p >> 8) - 0x81) * kTrails + ((p & 0xFF) - 0x40))] =
                static_cast<std::uint16_t>(c);
            candidates.push_back(static_cast<char>(p >> 8));
            candidates.push_back(static_cast<char>(p & 0xFF));
        }
        expected.push_back(static_cast<std::uint16_t>(c));
    }
    std::vector<UChar> decoded(expected.size() + 16);
    UChar* out = decoded.data();
    const char* in = candidates.data();
    ucnv_resetToUnicode(cv.get());
    ucnv_toUnicode(cv.get(), &out, decoded.data() + decoded.size(), &in,
                   candidates.data() + candidates.size(), nullptr, true, &err);
    const bool confirmed =
        U_SUCCESS(err) && static_cast<std::size_t>(out - decoded.data()) == expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (confirmed && decoded[i] == expected[i]) continue;
        // these bytes do not decode back to this character: leave them to ICU's own path (the
        // encoding entry stays: it is what ICU writes for the character)
        const std::uint32_t p = t->encode[expected[i]];
        if (p > 0xFFFF)
            t->decode4[Linear(p >> 24, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF)] = 0;
        else
            t->decode2[static_cast<std::size_t>(((p >> 8) - 0x81) * kTrails + ((p & 0xFF) - 0x40))] = 0;
    }
    return t;
}

const Tables& Get() {
    static const std::unique_ptr<Tables> tables = Build();
    return *tables;
}

// Eight bytes at a time while they are all ASCII; returns how many leading bytes are.
std::size_t AsciiRun(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

char* PutPacked(char* o, std::uint32_t packed) {
    if (packed > 0xFFFF) {
        *o++ = static_cast<char>(packed >> 24);
        *o++ = static_cast<char>(packed >> 16);
    }
    *o++ = static_cast<char>(packed >> 8);
    *o++ = static_cast<char>(packed);
    return o;
}

char* PutUtf8(char* o, std::uint32_t c) {
    if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | c >> 12);
        *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | c >> 18);
        *o++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
    return o;
}

bool Trail(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

bool EncodeWellFormed(std::string_view text, std::string& out) {
    const Tables& t = Get();
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    const std::size_t start = out.size();
    out.resize(start + n * 2);  // no character takes more than twice its UTF-8 length
    char* const base = out.data() + start;
    char* o = base;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            const std::size_t run = AsciiRun(p + i, n - i);
            std::memcpy(o, p + i, run);
            o += run;
            i += run;
            continue;
        }
        std::uint32_t c;
        std::size_t len;
        // three-byte characters first: the Chinese text of the records
        if (b >= 0xE0 && b <= 0xEF && i + 2 < n && Trail(p[i + 1]) && Trail(p[i + 2]) &&
            !(b == 0xE0 && p[i + 1] < 0xA0) && !(b == 0xED && p[i + 1] > 0x9F)) {
            c = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
            len = 3;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && Trail(p[i + 1])) {
            c = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
            len = 2;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && Trail(p[i + 1]) && Trail(p[i + 2]) &&
                   Trail(p[i + 3]) && !(b == 0xF0 && p[i + 1] < 0x90) && !(b == 0xF4 && p[i + 1] > 0x8F)) {
            c = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            len = 4;
        } else {
            out.resize(start);
            return false;
        }
        std::uint32_t packed;
        if (c < 0x10000) {
            packed = t.encode[c];
            if (packed == 0) {
                out.resize(start);
                return false;
            }
        } else {
            std::uint32_t lin = c - 0x10000;
            const std::uint32_t b4 = lin % 10 + 0x30;
            lin /= 10;
            const std::uint32_t b3 = lin % 126 + 0x81;
            lin /= 126;
            const std::uint32_t b2 = lin % 10 + 0x30;
            const std::uint32_t b1 = lin / 10 + kSupplementaryLead;
            packed = b1 << 24 | b2 << 16 | b3 << 8 | b4;
        }
        o = PutPacked(o, packed);
        i += len;
    }
    out.resize(start + static_cast<std::size_t>(o - base));
    return true;
}

bool DecodeRegular(std::span<const std::uint8_t> data, std::string& out) {
    const Tables& t = Get();
    const std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    const std::size_t start = out.size();
    out.resize(start + n + n / 2 + 4);  // two bytes become at most three, four at most four
    char* const base = out.data() + start;
    char* o = base;
    const auto fail = [&] {
        out.resize(start);
        return false;
    };
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t b1 = p[i];
        if (b1 < 0x80) {
            const std::size_t run = AsciiRun(p + i, n - i);
            const void* nul = std::memchr(p + i, 0, run);
            const std::size_t keep =
                nul == nullptr ? run
                               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (p + i));
            std::memcpy(o, p + i, keep);
            o += keep;
            if (nul != nullptr) break;
            i += run;
            continue;
        }
        if (b1 > 0xFE || b1 == 0x80 || i + 1 >= n) return fail();
        const std::uint8_t b2 = p[i + 1];
        if (b2 >= 0x40 && b2 <= 0xFE) {
            const std::uint16_t c = t.decode2[static_cast<std::size_t>((b1 - 0x81) * kTrails + (b2 - 0x40))];
            if (c == 0) return fail();
            o = PutUtf8(o, c);
            i += 2;
            continue;
        }
        if (b2 < 0x30 || b2 > 0x39 || i + 3 >= n) return fail();
        const std::uint8_t b3 = p[i + 2], b4 = p[i + 3];
        if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return fail();
        std::uint32_t c;
        if (b1 < kSupplementaryLead) {
            const std::uint32_t lin = Linear(b1, b2, b3, b4);
            if (lin >= kBmpLinear || t.decode4[lin] == 0) return fail();
            c = t.decode4[lin];
        } else {
            c = 0x10000 + Linear(b1, b2, b3, b4) - Linear(kSupplementaryLead, 0x30, 0x81, 0x30);
            if (c > 0x10FFFF) return fail();
        }
        o = PutUtf8(o, c);
        i += 4;
    }
    out.resize(start + static_cast<std::size_t>(o - base));
    return true;
}

}  // namespace Ostrel::Utils::gb18030
