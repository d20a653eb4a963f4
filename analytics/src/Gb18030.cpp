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

// A character's bytes in the order they are written, padded to four: written with one copy of
// four bytes, then the output moves on by its real length.
using Chunk = std::array<std::uint8_t, 4>;

struct Tables {
    // Code point to GB18030 bytes; a first byte of 0 where ICU gave something else (the caller
    // then takes ICU's path). Two-byte characters have a second byte of 0x40 or more, four-byte
    // ones 0x30 to 0x39.
    std::array<Chunk, 0x10000> encode{};
    // Two-byte sequence to its UTF-8 bytes, the length in the last byte (UTF-8 of a BMP character
    // takes at most three); length 0 where the sequence is not a plain round trip of ICU's.
    std::array<Chunk, kLeads * kTrails> decode2{};
    // Four-byte sequence of the BMP to its code point; 0 likewise.
    std::array<std::uint16_t, kBmpLinear> decode4{};
};

std::size_t Index2(std::uint32_t b1, std::uint32_t b2) {
    return static_cast<std::size_t>((b1 - 0x81) * kTrails + (b2 - 0x40));
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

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

std::unique_ptr<Tables> Build() {
    auto t = std::make_unique<Tables>();
    // packed big-endian while building: two bytes up to 0xFFFF, four above
    std::vector<std::uint32_t> encode(0x10000);
    std::vector<std::uint16_t> decode2(kLeads * kTrails);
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
        if (four || two) encode[c] = packed;
        i = j;
    }

    // The decoding tables invert the encoding one; ICU then confirms each entry, so one-way
    // mappings are left to its own path.
    std::vector<char> candidates;
    std::vector<std::uint16_t> expected;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        const std::uint32_t p = encode[c];
        if (p == 0) continue;
        if (p > 0xFFFF) {
            const std::uint32_t lin = Linear(p >> 24, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
            if (lin >= kBmpLinear) continue;
            t->decode4[lin] = static_cast<std::uint16_t>(c);
            for (int s = 24; s >= 0; s -= 8) candidates.push_back(static_cast<char>(p >> s & 0xFF));
        } else {
            decode2[Index2(p >> 8, p & 0xFF)] = static_cast<std::uint16_t>(c);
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
        const std::uint32_t p = encode[expected[i]];
        if (p > 0xFFFF)
            t->decode4[Linear(p >> 24, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF)] = 0;
        else
            decode2[Index2(p >> 8, p & 0xFF)] = 0;
    }

    for (std::size_t c = 0; c < encode.size(); ++c) {
        const std::uint32_t p = encode[c];
        if (p > 0xFFFF)
            t->encode[c] = {static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16),
                            static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
        else if (p != 0)
            t->encode[c] = {static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 0, 0};
    }
    for (std::size_t i = 0; i < decode2.size(); ++i) {
        if (decode2[i] == 0) continue;
        Chunk& u = t->decode2[i];
        u[3] = static_cast<std::uint8_t>(PutUtf8(reinterpret_cast<char*>(u.data()), decode2[i]) -
                                         reinterpret_cast<char*>(u.data()));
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

// Both bytes are UTF-8 continuation bytes (0x80 to 0xBF).
bool Trails(std::uint8_t a, std::uint8_t b) {
    return ((a ^ 0x80) | (b ^ 0x80)) < 0x40;
}

// The part of out that a decoding writes into: sized for the worst case up front, then cut to
// what was written, or back to where it stood when the decoding gives up.
class Appender {
  public:
    Appender(std::string& out, std::size_t worst) : out_(out), start_(out.size()) {
        out_.resize(start_ + worst);
        o = out_.data() + start_;
    }
    bool Fail() {
        out_.resize(start_);
        return false;
    }
    bool Done() {
        out_.resize(static_cast<std::size_t>(o - out_.data()));
        return true;
    }
    char* o;

  private:
    std::string& out_;
    std::size_t start_;
};

}  // namespace

std::optional<std::size_t> EncodeWellFormed(std::string_view text, char* out) {
    const Tables& t = Get();
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    char* o = out;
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
        // Three-byte characters first: the Chinese text of the records. Overlong forms and
        // surrogates are told by the value they decode to.
        if ((b & 0xF0) == 0xE0 && i + 2 < n && Trails(p[i + 1], p[i + 2])) {
            c = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
            if (c < 0x800 || (c & 0xF800) == 0xD800) return std::nullopt;
            len = 3;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < n && Trails(p[i + 1], 0x80)) {
            c = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
            if (c < 0x80) return std::nullopt;
            len = 2;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < n && Trails(p[i + 1], p[i + 2]) && Trails(p[i + 3], 0x80)) {
            c = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            if (c < 0x10000 || c > 0x10FFFF) return std::nullopt;
            len = 4;
        } else {
            return std::nullopt;
        }
        if (c < 0x10000) {
            const Chunk& e = t.encode[c];
            if (e[0] == 0) return std::nullopt;
            std::memcpy(o, e.data(), 4);  // room for four: no character grows by more
            o += e[1] < 0x40 ? 4 : 2;
        } else {
            std::uint32_t lin = c - 0x10000;
            o[3] = static_cast<char>(lin % 10 + 0x30);
            lin /= 10;
            o[2] = static_cast<char>(lin % 126 + 0x81);
            lin /= 126;
            o[1] = static_cast<char>(lin % 10 + 0x30);
            o[0] = static_cast<char>(lin / 10 + kSupplementaryLead);
            o += 4;
        }
        i += len;
    }
    return static_cast<std::size_t>(o - out);
}

bool DecodeRegular(std::span<const std::uint8_t> data, std::string& out) {
    const Tables& t = Get();
    const std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    Appender w(out, n + n / 2 + 4);  // two bytes become at most three, four at most four
    char*& o = w.o;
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
        if (b1 > 0xFE || b1 == 0x80 || i + 1 >= n) return w.Fail();
        const std::uint8_t b2 = p[i + 1];
        if (b2 >= 0x40 && b2 <= 0xFE) {
            const Chunk& u = t.decode2[Index2(b1, b2)];
            if (u[3] == 0) return w.Fail();
            std::memcpy(o, u.data(), 4);  // room for it: see the resize above
            o += u[3];
            i += 2;
            continue;
        }
        if (b2 < 0x30 || b2 > 0x39 || i + 3 >= n) return w.Fail();
        const std::uint8_t b3 = p[i + 2], b4 = p[i + 3];
        if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return w.Fail();
        std::uint32_t c;
        if (b1 < kSupplementaryLead) {
            const std::uint32_t lin = Linear(b1, b2, b3, b4);
            if (lin >= kBmpLinear || t.decode4[lin] == 0) return w.Fail();
            c = t.decode4[lin];
        } else {
            c = 0x10000 + Linear(b1, b2, b3, b4) - Linear(kSupplementaryLead, 0x30, 0x81, 0x30);
            if (c > 0x10FFFF) return w.Fail();
        }
        o = PutUtf8(o, c);
        i += 4;
    }
    return w.Done();
}

}  // namespace Ostrel::Utils::gb18030
