/*
 * Expands composite format strings such as "{0,3:X2}" into text appended to a caller's string.
 * FormatTo copies the literal runs, parses each item and hands its argument to AppendFormatted,
 * which picks an integer or float formatter by the type held and uses the value's own text for the
 * rest. Alignment comes last, measured on the text just appended. A malformed string or a bad
 * index raises FormatException, and what was appended before that point stays in the output.
 */
#include "common/Format.h"

#include <charconv>
#include <cstring>

namespace common {
namespace {

// The runtime's limits for an index and an alignment width.
constexpr int kMaxIndex = 1'000'000;
constexpr int kMaxWidth = 1'000'000;

[[noreturn]] void Malformed() {
    throw FormatException("Input string was not in a correct format.");
}

// U must be unsigned, so that the shift brings in zeros and the loop ends. Digits come out lowest
// first and are copied back in reverse: 0x1AB gathers B, A, 1. The do-while gives zero one digit,
// and 16 places hold a 64-bit value.
template <class U>
void AppendHex(std::string& out, U bits, int minDigits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buf[16];
    int n = 0;
    do {
        buf[n++] = digits[bits & 0xF];
        bits = static_cast<U>(bits >> 4);
    } while (bits != 0);
    if (minDigits > n) out.append(static_cast<std::size_t>(minDigits - n), '0');
    while (n > 0) out += buf[--n];
}

template <class I>
void AppendDecimal(std::string& out, I v, int minDigits) {
    // The longest 64-bit text, "-9223372036854775808", has 20 characters, so to_chars cannot run
    // out of room and its error code needs no check.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    const char* first = buf;
    // The sign goes out ahead of the zeros and is not counted as a digit: -42 with "D5" gives
    // "-00042".
    if (v < 0) {
        out += '-';
        ++first;
    }
    const int n = static_cast<int>(res.ptr - first);
    if (minDigits > n) out.append(static_cast<std::size_t>(minDigits - n), '0');
    out.append(first, static_cast<std::size_t>(res.ptr - first));
}

// Splits a standard format string into its letter and optional digit count ("X8" -> 'X', 8).
bool ParseStandard(std::string_view formatString, char& letter, int& digits) {
    // One letter and at most nine digits, so the count fits an int.
    if (formatString.empty() || formatString.size() > 10) return false;
    letter = formatString[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
    // -1 means that no count was given. It never causes padding, because a number has at least one
    // digit.
    digits = -1;
    if (formatString.size() > 1) {
        auto res =
            std::from_chars(formatString.data() + 1, formatString.data() + formatString.size(), digits);
        // The digits must reach the end of the string: "X1a" stops at 'a' and is refused.
        if (res.ec != std::errc{} || res.ptr != formatString.data() + formatString.size() ||
            digits > 999'999'999)
            return false;
    }
    return true;
}

template <class I>
void AppendIntegerFormatted(std::string& out, I v, std::string_view formatString) {
    if (formatString.empty()) {
        AppendDecimal(out, v, 0);
        return;
    }
    char letter;
    int digits;
    if (!ParseStandard(formatString, letter, digits)) Malformed();
    switch (letter) {
        case 'X':
        case 'x':
            // The unsigned type has the same width as I, so an 8-bit -1 prints "FF" and a 32-bit
            // one "FFFFFFFF".
            AppendHex(out, static_cast<std::make_unsigned_t<I>>(v), digits, letter == 'X');
            return;
        case 'D':
        case 'd':
            AppendDecimal(out, v, digits);
            return;
        case 'G':
        case 'g':
            AppendDecimal(out, v, 0);
            return;
        default:
            Malformed();
    }
}

template <class F>
void AppendFloatFormatted(std::string& out, F v, std::string_view formatString) {
    if (!formatString.empty()) {
        char letter;
        int digits;
        if (!ParseStandard(formatString, letter, digits)) Malformed();
        // "G" leaves digits at -1 and "G0" sets 0; both ask for the shortest text, as "R" does. A
        // form such as "F2" raises rather than printing digits that were not asked for.
        const bool general = (letter == 'G' || letter == 'g') && digits <= 0;
        const bool roundTrip = letter == 'R' || letter == 'r';
        if (!general && !roundTrip) Malformed();
    }
    AppendNumber(out, v);
}

// Parses a non-negative decimal number at s[i], as the index or width of a format item.
int ParseNumber(std::string_view s, std::size_t& i, int limit) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') Malformed();
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + (s[i] - '0');
        // Checking after each digit keeps n below the limit before the next multiplication, so a
        // long run of digits cannot overflow the int.
        if (n >= limit) Malformed();
        ++i;
    }
    return n;
}

void SkipSpaces(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

}  // namespace

void AppendFormatted(std::string& out, const Value& value, std::string_view formatString) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // bool is an integral type too, but is kept out so that true prints "True" even with
            // "X".
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                AppendIntegerFormatted(out, v, formatString);
            } else if constexpr (std::is_floating_point_v<T>) {
                AppendFloatFormatted(out, v, formatString);
            } else {
                value.AppendTo(out);
            }
        },
        value.storage());
}

// The format must not view out's own buffer, because reserving and appending can reallocate it.
void FormatTo(std::string& out, std::string_view format, std::span<const Value> args) {
    out.reserve(out.size() + format.size() + 8 * args.size());
    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n) {
        // copy the literal run up to the next brace
        const char* start = format.data() + i;
        const void* brace = nullptr;
        {
            const char* open = static_cast<const char*>(std::memchr(start, '{', n - i));
            const char* close = static_cast<const char*>(std::memchr(start, '}', n - i));
            // Takes the nearer of the two braces, or null when neither is left.
            brace = open == nullptr ? close : (close == nullptr || open < close ? open : close);
        }
        if (brace == nullptr) {
            out.append(start, n - i);
            return;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(brace) - format.data());
        out.append(start, at - i);
        i = at;
        const char c = format[i];
        // Tested before a lone '}' is refused. "{{{0}}}" with 5 writes '{', then the item, then
        // '}', giving "{5}".
        if (i + 1 < n && format[i + 1] == c) {  // "{{" or "}}"
            out += c;
            i += 2;
            continue;
        }
        if (c == '}') Malformed();
        ++i;
        // No spaces are skipped before the index, so "{ 0}" is malformed, while "{0 , 4 :X2}" is
        // fine.
        const int index = ParseNumber(format, i, kMaxIndex);
        SkipSpaces(format, i);
        int width = 0;
        bool left = false;
        if (i < n && format[i] == ',') {
            ++i;
            SkipSpaces(format, i);
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            width = ParseNumber(format, i, kMaxWidth);
            SkipSpaces(format, i);
        }
        std::string_view formatString;
        if (i < n && format[i] == ':') {
            const std::size_t specStart = ++i;
            // The first '}' ends the item; a doubled brace is no escape inside a format string.
            while (i < n && format[i] != '}') {
                if (format[i] == '{') Malformed();
                ++i;
            }
            formatString = format.substr(specStart, i - specStart);
        }
        if (i >= n || format[i] != '}') Malformed();
        ++i;
        // Comes after the syntax checks, so a malformed item is reported as such even when its
        // index is too large.
        if (static_cast<std::size_t>(index) >= args.size()) {
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument list.");
        }
        const std::size_t before = out.size();
        AppendFormatted(out, args[static_cast<std::size_t>(index)], formatString);
        // alignment counts UTF-16 code units of the text written, as the runtime's texts do
        if (width > 0) {
            std::size_t written = 0;
            for (std::size_t k = before; k < out.size(); ++k) {
                const auto b = static_cast<unsigned char>(out[k]);
                // Continuation bytes (10xxxxxx) count nothing. A lead byte from 0xF0 up starts a
                // four-byte character, which takes two UTF-16 units. With width 3, a three-byte
                // character thus gets two spaces and a four-byte one gets one.
                if ((b & 0xC0) != 0x80) written += b >= 0xF0 ? 2 : 1;
            }
            if (written < static_cast<std::size_t>(width)) {
                const std::size_t pad = static_cast<std::size_t>(width) - written;
                // Right alignment inserts at the item's start, so only this item's text moves.
                if (left)
                    out.append(pad, ' ');
                else
                    out.insert(before, pad, ' ');
            }
        }
    }
}

}  // namespace common
