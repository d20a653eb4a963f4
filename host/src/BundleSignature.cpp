#include "host/BundleSignature.h"

#include <nettle/eddsa.h>

#include "common/Files.h"
#include "framework/ProgramSettings.h"

namespace Kaltrin {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Rejects the whole text on an odd length or one bad digit, so no partial result gets out; empty
// text gives an empty vector, not a failure. "fF" gives 15 * 16 + 15 = 255.
std::optional<std::vector<std::uint8_t>> BundleSignature::FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::string BundleSignature::ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool BundleSignature::Verify(const std::vector<std::uint8_t>& publicKey,
                             const std::vector<std::uint8_t>& message,
                             const std::vector<std::uint8_t>& signature) {
    static_assert(kKeySize == ED25519_KEY_SIZE && kSignatureSize == ED25519_SIGNATURE_SIZE);
    if (publicKey.size() != kKeySize || signature.size() != kSignatureSize) return false;
    // Through nettle, which needs no set-up on first use, where OpenSSL 3 loads its providers (a
    // millisecond and more of the client's start). A key that is no curve point fails as a bad
    // signature does.
    return ed25519_sha512_verify(publicKey.data(), message.size(), message.data(), signature.data()) == 1;
}

std::optional<std::string> BundleSignature::KeyProblem() {
    const std::optional<std::string> keyText = framework::ProgramSettings::Get(kPublicKeySetting);
    if (!keyText || keyText->empty()) {
        if (framework::ProgramSettings::GetOr(kAllowUnsignedSetting, "") == "true") return std::nullopt;
        return "no bundle public key is configured (setting \"" + std::string(kPublicKeySetting) +
               "\"); unsigned bundles are refused";
    }
    const auto key = FromHex(*keyText);
    if (!key || key->size() != kKeySize) {
        return "the bundle public key (setting \"" + std::string(kPublicKeySetting) +
               "\") is not 64 hexadecimal digits";
    }
    return std::nullopt;
}

std::optional<std::string> BundleSignature::Check(const std::string& bundlePath,
                                                  const std::vector<std::uint8_t>& bytes) {
    if (auto why = KeyProblem()) return why;
    const std::optional<std::string> keyText = framework::ProgramSettings::Get(kPublicKeySetting);
    if (!keyText || keyText->empty()) return std::nullopt;  // unsigned bundles allowed
    const auto key = FromHex(*keyText);
    const std::string sigPath = bundlePath + std::string(kSignatureSuffix);
    // Only a regular file of at most one signature's size is read: the file comes with the download.
    std::vector<std::uint8_t> signature;
    if (auto why = common::ReadRegularFile(sigPath, kSignatureSize, signature)) {
        if (why->ends_with(" does not exist"))
            return "the bundle's signature file " + sigPath + " is missing";
        return "the bundle's signature file cannot be read: " + *why;
    }
    if (!Verify(*key, bytes, signature)) return "the bundle's signature does not match (" + sigPath + ")";
    return std::nullopt;
}

}  // namespace Kaltrin
