/*
 * Formats ids and amounts as text, hashes and strips strings, and answers two platform requests
 * with a log line instead of an action. The methods do not call each other; the stripping works on
 * UTF-16 units through the runtime's conversions.
 */
#include "exports/DUtils.h"

#include <openssl/evp.h>

#include <cstdio>

#include "common/Errors.h"
#include "exports/Runtime.h"
#include "framework/HostLog.h"

namespace exports {

// Pads to six digits: 42 gives 000042. The width counts the minus sign, so negative ids use seven
// and -42 gives -000042. Longer ids are printed in full.
std::string DUtils::id2str(std::int64_t id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, id < 0 ? "%07lld" : "%06lld", static_cast<long long>(id));
    return buf;
}

std::string DUtils::NumToString(std::int64_t num) {
    const bool negative = num < 0;
    // The magnitude as unsigned: the most negative value has no positive twin.
    const std::uint64_t n = negative ? 0 - static_cast<std::uint64_t>(num) : static_cast<std::uint64_t>(num);
    std::string out;
    if (n < 10000) {
        out = std::to_string(n);
    } else {
        const std::uint64_t unit = n < 100000000 ? 10000 : 100000000;
        const std::uint64_t whole = n / unit;
        // The first two decimals, cut off and not rounded: 12345 has whole 1 and 2345 / 100 = 23,
        // giving 1.23万, and 99999999 stays at 9999.99万.
        const std::uint64_t hundredths = n % unit / (unit / 100);
        out = std::to_string(whole);
        if (hundredths != 0) {
            std::string f{static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10)};
            // Drops a trailing zero, so 15000 reads 1.5万, while 10500 keeps its inner zero as
            // 1.05万.
            if (f.back() == '0') f.pop_back();
            out += "." + f;
        }
        out += unit == 10000 ? "万" : "亿";
    }
    return negative ? "-" + out : out;
}

// Hashes the string's bytes as they are and returns 32 lowercase hex digits.
std::string DUtils::MD5Encrypt(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1)
        throw common::InvalidOperationException("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

std::string DUtils::RemoveCharsUnused(const std::string& text) {
    const std::u16string in = ToUtf16(text);
    std::u16string out;
    for (char16_t c : in) {
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const bool zeroWidth = (c >= 0x200B && c <= 0x200F) || c == 0xFEFF || c == 0x2060;
        // Both halves of a pair go, so characters above U+FFFF, such as most emoji, vanish whole.
        // Tabs and line breaks go as control characters.
        const bool pairHalf = c >= 0xD800 && c <= 0xDFFF;
        if (!control && !zeroWidth && !pairHalf) out.push_back(c);
    }
    return ToUtf8(out);
}

void DUtils::OpenURL(const std::string& url) {
    lastUrl_ = url;
    framework::HostLog::Info("DUtils.OpenURL: this client opens no browser; " + url + " was not opened");
}

std::optional<std::string> DUtils::GetPublicIpInfo() {
    framework::HostLog::Info("DUtils.GetPublicIpInfo: this client makes no network look-ups; no address");
    return std::nullopt;
}

}  // namespace exports
