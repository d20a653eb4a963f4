// Byte, bit, digest and address helpers of Utils.
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "analytics/TextUtils.h"
#include "common/Errors.h"
#include "common/Format.h"

namespace Ostrel::Utils {
namespace {

// Copies byte ranges, reads little-endian integers and single bits, renders MD5 digests as hex,
// and converts IPv4 addresses and endpoints between forms. The array copies each settle a byte
// count by their own rule and then share this helper, which checks nothing itself, so count must
// already fit both spans. Address text is split on dots and each part goes through ParseUInt32,
// whose exceptions pass on to the caller. No state is kept between calls. Some misfits end quietly
// instead of throwing: a positioned copy that does not fit, an address with too few parts, an
// endpoint with another port.
void CopyBytes(std::span<const std::uint8_t> from, std::span<std::uint8_t> to, std::size_t count) {
    // An empty span may hold a null pointer, which memmove must not be given even for zero bytes.
    if (count > 0) std::memmove(to.data(), from.data(), count);  // source and destination may be one array
}

// Parses one part of a dotted address as the runtime parses an unsigned 32-bit number: optional
// surrounding white space, an optional sign, decimal digits.
std::uint32_t ParseUInt32(std::string_view s) {
    // The range from '\t' to '\r' also takes in line feed, vertical tab and form feed.
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Reached for empty or blank text and for a lone sign; a space between sign and digits fails
    // in the loop below.
    if (s.empty()) throw common::FormatException("Input string was not in a correct format.");
    std::uint64_t value = 0;
    // Once set it stays set, so a bad character after too many digits still wins: "99999999999x"
    // raises FormatException, not OverflowException.
    bool overflow = false;
    for (char c : s) {
        if (c < '0' || c > '9') throw common::FormatException("Input string was not in a correct format.");
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu + 1;  // keep scanning for a format error, without wrapping
        }
    }
    // A minus sign is accepted only for zero: "-0" gives 0, "-1" overflows.
    if (overflow || (negative && value != 0)) {
        throw common::OverflowException("Value was either too large or too small for a UInt32.");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::int32_t sourceIndex,
               std::span<std::uint8_t> destinationArray, std::int32_t destinationIndex, std::int32_t length) {
    // The sums are 64-bit so that large indexes cannot wrap. This test comes before the sign
    // check, so a negative index raises only if both ranges pass here; with a destination that is
    // too short the call just returns.
    if (static_cast<std::int64_t>(sourceIndex) + length > static_cast<std::int64_t>(sourceArray.size()) ||
        static_cast<std::int64_t>(destinationIndex) + length >
            static_cast<std::int64_t>(destinationArray.size())) {
        return;
    }
    if (sourceIndex < 0 || destinationIndex < 0 || length < 0) {
        throw common::ArgumentOutOfRangeException("Non-negative number required.");
    }
    CopyBytes(sourceArray.subspan(static_cast<std::size_t>(sourceIndex)),
              destinationArray.subspan(static_cast<std::size_t>(destinationIndex)),
              static_cast<std::size_t>(length));
}

void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::span<std::uint8_t> destinationArray) {
    CopyBytes(sourceArray, destinationArray, std::min(sourceArray.size(), destinationArray.size()));
}

void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::span<std::uint8_t> destinationArray,
               std::int32_t length) {
    // Must precede the cast below, where a negative length would become a huge size and no longer
    // limit the copy.
    if (length < 0) throw common::ArgumentOutOfRangeException("Non-negative number required.");
    CopyBytes(sourceArray, destinationArray,
              std::min({sourceArray.size(), destinationArray.size(), static_cast<std::size_t>(length)}));
}

// Bytes 78 56 34 12 (hex) give 0x12345678. The value is built unsigned so that the top byte can
// reach bit 31.
std::int32_t GetInt(std::span<const std::uint8_t> data, std::int32_t* offset) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::int32_t at = (*offset)++;
        if (at < 0 || static_cast<std::size_t>(at) >= data.size()) {
            throw common::IndexOutOfRangeException();
        }
        value |= static_cast<std::uint32_t>(data[static_cast<std::size_t>(at)]) << shift;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t GetInt(std::span<const std::uint8_t> data, std::int32_t offset) {
    // Advances only this function's own copy of the offset.
    return GetInt(data, &offset);
}

bool BitIs1(std::int32_t intval, std::int32_t index) {
    // The range test keeps the shift defined. An index outside 0 to 31 counts as not set, so
    // BitIs0 returns true for it.
    return index >= 0 && index < 32 && ((static_cast<std::uint32_t>(intval) >> index) & 1u) != 0;
}

bool BitIs0(std::int32_t intval, std::int32_t index) {
    return !BitIs1(intval, index);
}

bool AllOk(const std::vector<bool>* ary) {
    return ary != nullptr && AllOk(*ary);
}

bool AllOk(const std::vector<bool>& ary) {
    return std::all_of(ary.begin(), ary.end(), [](bool b) { return b; });
}

std::string MD5Encrypt(std::string_view strText) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(strText.data(), strText.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw common::InvalidOperationException("MD5 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first, so byte 0x0A becomes "0a".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string IpString(std::uint32_t ip) {
    return common::Format("{0}.{1}.{2}.{3}", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

std::string IpStringFormated(std::uint32_t ip) {
    return common::Format("{0,3}.{1,3}.{2,3}.{3,3}", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                          ip & 0xFF);
}

std::uint32_t StringToIp(std::string_view strIp) {
    std::string_view parts[4];
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < 4) {
        const std::size_t dot = strIp.find('.', start);
        parts[count++] =
            strIp.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count < 4) return 0;
    // a fifth part and beyond are ignored: the fourth part ends at the next dot
    return (ParseUInt32(parts[0]) << 24) | (ParseUInt32(parts[1]) << 16) | (ParseUInt32(parts[2]) << 8) |
           ParseUInt32(parts[3]);
}

bool IsIPv6(std::string_view ip) {
    return std::count(ip.begin(), ip.end(), ':') > 1;
}

// The pattern "^\[?([^]]*)]?:{port}$" by hand: an optional '[', a run without ']', an optional ']',
// then ':' and the port at the very end. The greedy '[' never needs to be given back, since the
// ']' positions decide the match either way.
std::string GetIpFromREP(std::string_view ipport, std::int32_t port) {
    std::string suffix(1, ':');
    suffix += std::to_string(port);
    // The colon belongs to the suffix, so port 80 does not match "host:8080".
    if (ipport.size() < suffix.size() || ipport.substr(ipport.size() - suffix.size()) != suffix) return {};
    std::string_view rest = ipport.substr(0, ipport.size() - suffix.size());
    if (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::string(rest);
    // The first ']' must be the last character left: "[::1]:80" yields "::1", while "[::1]x:80"
    // yields the empty text.
    if (close + 1 == rest.size()) return std::string(rest.substr(0, close));
    return {};
}

}  // namespace Ostrel::Utils
