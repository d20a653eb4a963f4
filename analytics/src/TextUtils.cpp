// GB18030 and UTF-8 conversions. Well-formed GB18030 text goes through the one-pass tables of
// Gb18030.h; anything else through ICU, whose converters are opened once per thread: opening one
// per call costs more than the conversion of a record's short fields.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Gb18030.h"
#include "analytics/TextUtils.h"
#include "common/Errors.h"

namespace Ostrel::Utils {
namespace {

// A unique_ptr skips its deleter when it holds null, so a failed open never reaches ucnv_close.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// U_FAILURE is true for error codes but not for ICU's warnings, so a converter opened with a
// warning is accepted. On an error the name is put into the exception, whatever the error was.
ConverterPtr Open(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &err));
    if (U_FAILURE(err)) throw common::ArgumentException(std::string("unknown encoding: ") + name);
    return c;
}

// Both scratch buffers are reused by later conversions on the same thread, so a view into them
// holds until the next call that writes the same buffer. Whoever needs the text for longer must
// copy it.
struct ThreadConverters {
    ConverterPtr gb18030 = Open("GB18030");
    std::string bytes;         // scratch for encoded output
    std::vector<UChar> units;  // scratch for UTF-16
};

// Built on a thread's first conversion that needs it. If opening the converter throws, the object
// counts as not built and the next call tries again.
ThreadConverters& Converters() {
    thread_local ThreadConverters converters;
    return converters;
}

// ICU counts in 32-bit lengths, and output may take four times the input.
void CheckLength(std::size_t n) {
    // The int32_t casts around the ICU calls lean on this bound: a length of 0x1FFFFFFF plus one
    // for a terminator, or times three in FromUtf16, still fits.
    if (n > 0x1FFFFFFF) throw common::ArgumentOutOfRangeException("text too long to convert");
}

// Gives a view into the same memory without copying: the five bytes "ab\0cd" become "ab", and a
// text without NUL comes back whole.
std::string_view CutAtNul(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul == nullptr
               ? text
               : text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

// Branch-free, so that the compiler vectorises it: most record fields are ASCII.
bool IsAscii(std::string_view text) {
    // One byte with its high bit set leaves that bit set in the sum: C3 and A9 give EB, which is
    // not below 0x80. An empty text counts as ASCII.
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The UTF-16 form of a UTF-8 text in the thread's scratch; ill-formed bytes become U+FFFD.
std::span<const UChar> ToUtf16(std::string_view text) {
    CheckLength(text.size());
    auto& cv = Converters();
    // UTF-16 needs no more units than UTF-8 has bytes: three bytes make one unit, four make two,
    // and a replaced stray byte makes one. The extra unit is room for ICU's terminator.
    cv.units.resize(text.size() + 1);
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(cv.units.data(), static_cast<int32_t>(cv.units.size()), &len, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) throw common::InvalidOperationException("UTF-8 conversion failed");
    return {cv.units.data(), static_cast<std::size_t>(len)};
}

// GB18030 bytes of the cut text; a view into the thread's scratch or into text itself (GB18030
// keeps ASCII as it is). Ill-formed UTF-8 becomes U+FFFD, as a lone surrogate would.
std::string_view EncodeGb18030(std::string_view text) {
    const std::string_view cut = CutAtNul(text);
    // Here the result points into the caller's text, not into the scratch, so it lives only as
    // long as that text.
    if (IsAscii(cut)) return cut;
    CheckLength(cut.size());
    auto& cv = Converters();
    // The worst growth is a two-byte UTF-8 character that takes four GB18030 bytes, hence the
    // factor two. The encoder receives a bare pointer without a size, so the room must be there
    // beforehand. The buffer is not shrunk here.
    if (cv.bytes.size() < cut.size() * 2) cv.bytes.resize(cut.size() * 2);
    if (const auto n = gb18030::EncodeWellFormed(cut, cv.bytes.data())) return {cv.bytes.data(), *n};
    // An empty result from the one-pass encoder leads here. ToUtf16 writes the units buffer and
    // the ICU call writes bytes, so source and target do not overlap.
    const std::span<const UChar> units = ToUtf16(cut);
    // a UTF-16 unit never yields more than 4 GB18030 bytes
    cv.bytes.resize(units.size() * 4 + 8);
    UErrorCode err = U_ZERO_ERROR;
    // ucnv_fromUChars resets the converter before it starts, so no state from an earlier text
    // carries over. The returned length leaves out the terminator.
    const int32_t n =
        ucnv_fromUChars(cv.gb18030.get(), cv.bytes.data(), static_cast<int32_t>(cv.bytes.size()),
                        units.data(), static_cast<int32_t>(units.size()), &err);
    if (U_FAILURE(err)) throw common::InvalidOperationException("GB18030 conversion failed");
    return {cv.bytes.data(), static_cast<std::size_t>(n)};
}

// Copies out of the view, so the result survives the next conversion on this thread. The count
// must not exceed the size of bytes.
std::vector<std::uint8_t> ToBytes(std::string_view bytes, std::size_t count) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::vector<std::uint8_t>(p, p + count);
}

// The limit counts encoded bytes, not characters. The text is encoded before the limit is checked,
// so a conversion error comes ahead of the overflow error, and reallen keeps its old value when
// either is thrown.
template <class Int>
std::vector<std::uint8_t> EncodeWithMax(std::string_view text, Int maxLength, Int& reallen) {
    const std::string_view gb = EncodeGb18030(text);
    if (maxLength < 0) throw common::OverflowException("Arithmetic operation resulted in an overflow.");
    // As n is at most maxLength, the cast back to Int loses nothing: 70000 encoded bytes under a
    // 16-bit limit of 65535 give 65535.
    const std::size_t n = std::min(gb.size(), static_cast<std::size_t>(maxLength));
    reallen = static_cast<Int>(n);
    return ToBytes(gb, n);
}

std::string FromUtf16(std::span<const UChar> units) {
    CheckLength(units.size());
    // Three bytes per unit is the worst case: a surrogate pair takes four bytes for two units, and
    // a lone half becomes the three-byte U+FFFD.
    std::string out(units.size() * 3, '\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, units.data(),
                       static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &err);
    // Text made solely of three-byte characters fills the buffer to its last byte and leaves no
    // place for a terminator. ICU reports that as a warning, and the length it gives is still
    // right.
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) {
        throw common::InvalidOperationException("UTF-16 conversion failed");
    }
    out.resize(static_cast<std::size_t>(len));
    return out;
}

std::span<const UChar> CutAtNul(std::span<const UChar> units) {
    const auto nul = std::find(units.begin(), units.end(), UChar{0});
    return units.first(static_cast<std::size_t>(nul - units.begin()));
}

// Decodes bytes with a converter, cut at the first NUL character.
std::string Decode(UConverter* converter, std::span<const std::uint8_t> data) {
    CheckLength(data.size());
    std::vector<UChar> units(data.size() + 1);  // one byte never yields more than one code unit
    UErrorCode err = U_ZERO_ERROR;
    // Malformed bytes do not fail the call, since ICU's default callback puts U+FFFD in their
    // place. The cut at NUL waits until after the conversion because in encodings such as UTF-16 a
    // zero byte can be half of a character.
    const int32_t len =
        ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                      reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()), &err);
    if (U_FAILURE(err)) throw common::InvalidOperationException("text decoding failed");
    return FromUtf16(CutAtNul(std::span<const UChar>(units.data(), static_cast<std::size_t>(len))));
}

// UTF-8 up to the first NUL, ill-formed sequences replaced by U+FFFD.
std::string DecodeUtf8(std::span<const std::uint8_t> data) {
    // In UTF-8 a zero byte occurs only as NUL itself, so this cut can be made on the raw bytes.
    const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(data.data()),
                                static_cast<std::size_t>(nul - data.begin()));
    std::string out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto n = static_cast<int32_t>(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    while (i < n) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past one sequence and sets c negative if it is ill-formed. Well-formed
        // sequences are copied byte for byte from start to i: 61 FF 62 gives "a", U+FFFD, "b".
        U8_NEXT(s, i, n, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

}  // namespace

std::string RemoveCharsUnused(std::string_view text) {
    return std::string(CutAtNul(text));
}

std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::uint16_t maxLength,
                                               std::uint16_t& reallen) {
    return EncodeWithMax(text, maxLength, reallen);
}

std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::int32_t maxLength,
                                               std::int32_t& reallen) {
    return EncodeWithMax(text, maxLength, reallen);
}

// A limit of zero means no limit. Any positive one fixes the size of the result, cut or padded
// with zeros: "ab" gives 61 62 00 00 for 4 and 61 for 1.
std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::int32_t lenMax) {
    const std::string_view gb = EncodeGb18030(text);
    if (lenMax < 0) throw common::OverflowException("Arithmetic operation resulted in an overflow.");
    std::vector<std::uint8_t> out(lenMax == 0 ? gb.size() : static_cast<std::size_t>(lenMax), 0);
    std::memcpy(out.data(), gb.data(), std::min(gb.size(), out.size()));
    return out;
}

// Writes into the caller's buffer and returns that same span. No terminator is added, and bytes
// beyond the encoded text keep their former values.
std::span<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::span<std::uint8_t> result) {
    const std::string_view gb = EncodeGb18030(text);
    if (!result.empty()) std::memcpy(result.data(), gb.data(), std::min(gb.size(), result.size()));
    return result;
}

std::span<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::span<std::uint8_t> result,
                                             std::uint16_t& reallen) {
    const std::string_view gb = EncodeGb18030(text);
    const std::size_t n = std::min({gb.size(), result.size(), std::size_t{UINT16_MAX}});
    if (n > 0) std::memcpy(result.data(), gb.data(), n);
    reallen = static_cast<std::uint16_t>(n);
    return result.first(n);
}

std::string GBKBytesToUtf8String(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    CheckLength(data.size());
    std::string out;
    // A false result sends the whole input through ICU again, and out is not used then.
    if (gb18030::DecodeRegular(data, out)) return out;
    return Decode(Converters().gb18030.get(), data);
}

std::string Utf8BytesToUtf8String(std::span<std::uint8_t> data) {
    if (data.empty()) return {};
    // Overwrites the last byte in the caller's own buffer, so that byte does not reach the result:
    // 61 62 63 yields "ab".
    data.back() = 0;
    return DecodeUtf8(data);
}

std::string Utf8BytesToUtf8String(std::span<const std::uint8_t> data, std::int32_t index,
                                  std::int32_t count) {
    if (data.empty()) return {};
    // The sum is taken in 64 bits, since two large int32_t values would overflow. Empty data has
    // already returned by now, whatever index and count are.
    if (index < 0 || count < 0 ||
        static_cast<std::int64_t>(index) + count > static_cast<std::int64_t>(data.size())) {
        throw common::ArgumentOutOfRangeException(
            "Index and count must refer to a location within the buffer.");
    }
    return DecodeUtf8(data.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count)));
}

std::string EncodedBytesToString(std::span<std::uint8_t> data, std::string_view codePageName) {
    if (data.empty()) return {};
    // A name with a NUL inside would be cut short by c_str() below and could open a different
    // encoding than the one asked for.
    if (codePageName.empty() || codePageName.find('\0') != std::string_view::npos) {
        throw common::ArgumentException("'" + std::string(codePageName) +
                                        "' is not a supported encoding name.");
    }
    ConverterPtr converter;
    try {
        converter = Open(std::string(codePageName).c_str());
    } catch (const common::ArgumentException&) {
        throw common::ArgumentException("'" + std::string(codePageName) +
                                        "' is not a supported encoding name.");
    }
    // Done after the converter is open, so an unsupported name leaves the caller's buffer
    // unchanged.
    data.back() = 0;
    return Decode(converter.get(), data);
}

// The result ends with one added zero byte, so an empty text gives a single zero. ASCII skips the
// round trip because it cannot be ill-formed.
std::vector<std::uint8_t> Utf8StringToUtf8Bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    if (IsAscii(text)) {
        out.assign(text.begin(), text.end());
    } else {
        // NULs are kept: the UTF-16 round trip only mends ill-formed sequences
        const std::string mended = FromUtf16(ToUtf16(text));
        out.assign(mended.begin(), mended.end());
    }
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> CreateByteArray(std::string_view src, bool lenFirst) {
    std::vector<std::uint8_t> buffer = Utf8StringToUtf8Bytes(src);
    // The size is read before the insertion and includes the terminator: "ab" becomes 03 61 62 00.
    // It wraps at 256, so 255 ASCII characters get the prefix 0.
    if (lenFirst) buffer.insert(buffer.begin(), static_cast<std::uint8_t>(buffer.size() % 256));
    return buffer;
}

void ArrayCopy(std::string_view source, std::span<std::uint8_t> destinationArray) {
    // The terminator is part of what is handed on, so the source is one byte longer than the
    // mended text.
    const std::vector<std::uint8_t> buffer = Utf8StringToUtf8Bytes(source);
    ArrayCopy(buffer, destinationArray);
}

// Three places are set aside for the dots even when addDot is false. With cnt 6, "abcd" exceeds
// the three kept characters and becomes "abc...", while "abc" is returned unchanged.
std::string GetSubStringWithDot(std::string_view src, std::int32_t cnt, bool addDot) {
    if (cnt < 3) throw common::ArgumentOutOfRangeException("Length cannot be less than zero.");
    const auto keep = static_cast<std::size_t>(cnt - 3);
    std::string out;
    if (IsAscii(src)) {
        if (src.size() <= keep) return std::string(src);
        out.assign(src.substr(0, keep));
    } else {
        const std::span<const UChar> units = ToUtf16(src);
        // Length is measured in UTF-16 units, not bytes. A text short enough is returned with its
        // original bytes, whereas a cut one has ill-formed sequences replaced.
        if (units.size() <= keep) return std::string(src);
        // a cut between the halves of a surrogate pair leaves a lone half, written as U+FFFD
        out = FromUtf16(units.first(keep));
    }
    if (addDot) out += "...";
    return out;
}

}  // namespace Ostrel::Utils
