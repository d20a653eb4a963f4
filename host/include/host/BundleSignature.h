#pragma once
// Bundles are downloaded code, so each one carries a detached Ed25519 signature of its file
// ("<bundle path>.sig", the 64 raw signature bytes) that is checked against the public key in the
// program setting "bundle_public_key" (64 hex digits) before the bundle is read. Without a key,
// bundles are refused unless the program setting "allow_unsigned_bundles" is "true", which only
// the development option sets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kaltrin {

class BundleSignature {
  public:
    static constexpr std::string_view kPublicKeySetting = "bundle_public_key";
    static constexpr std::string_view kAllowUnsignedSetting = "allow_unsigned_bundles";
    static constexpr std::string_view kSignatureSuffix = ".sig";
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kSignatureSize = 64;

    // Nothing when `bytes` (the file at `bundlePath`) may be loaded; otherwise why not.
    static std::optional<std::string> Check(const std::string& bundlePath,
                                            const std::vector<std::uint8_t>& bytes);
    // Nothing when the key settings let bundles be checked (a well-formed key, or none while
    // unsigned bundles are allowed); otherwise why not, as Check words it.
    static std::optional<std::string> KeyProblem();

    // Whether `signature` is a valid Ed25519 signature of `message` under the raw public key.
    static bool Verify(const std::vector<std::uint8_t>& publicKey, const std::vector<std::uint8_t>& message,
                       const std::vector<std::uint8_t>& signature);

    // Hex text (either case) to bytes; nothing for an odd length or a non-hex digit.
    static std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex);
    static std::string ToHex(const std::vector<std::uint8_t>& bytes);
};

}  // namespace Kaltrin
