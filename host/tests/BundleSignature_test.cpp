// Ed25519 checks of bundle signatures against signatures made by another implementation
// (OpenSSL, as the bundle packer signs): what is valid passes, and every altered or malformed
// signature, message or key is refused.
#include "host/BundleSignature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TestSigner.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Kaltrin::BundleSignature;

using Signer = Kaltrin::testing::TestSigner;

// S + L, with L the order of the base point: the same S modulo L, so an accepting check would let
// anyone make a second valid signature from a first.
Bytes NonCanonical(Bytes sig) {
    static constexpr std::uint8_t kOrder[32] = {
        0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = sig[32 + i] + kOrder[i] + carry;
        sig[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    return sig;
}

TEST(BundleSignatureTest, OnlyTheSignatureOfTheMessageUnderTheKeyPasses) {
    const Signer signer;
    const Bytes message = {'b', 'u', 'n', 'd', 'l', 'e', 0, 1, 2, 3};
    const Bytes sig = signer.Sign(message);
    ASSERT_TRUE(BundleSignature::Verify(signer.publicKey(), message, sig));
    EXPECT_TRUE(BundleSignature::Verify(signer.publicKey(), {}, signer.Sign({})));

    struct Case {
        const char* what;
        std::function<void(Bytes& key, Bytes& msg, Bytes& sig)> alter;
    };
    const Case cases[] = {
        {"a message byte changed", [](Bytes&, Bytes& m, Bytes&) { m[3] ^= 1; }},
        {"a byte appended to the message", [](Bytes&, Bytes& m, Bytes&) { m.push_back(0); }},
        {"R changed", [](Bytes&, Bytes&, Bytes& s) { s[5] ^= 1; }},
        {"S changed", [](Bytes&, Bytes&, Bytes& s) { s[40] ^= 1; }},
        {"S not reduced (S + L)", [](Bytes&, Bytes&, Bytes& s) { s = NonCanonical(s); }},
        {"signature one byte short", [](Bytes&, Bytes&, Bytes& s) { s.pop_back(); }},
        {"signature one byte long", [](Bytes&, Bytes&, Bytes& s) { s.push_back(0); }},
        {"another key", [](Bytes& k, Bytes&, Bytes&) { k = Signer().publicKey(); }},
        {"a key that is no curve point", [](Bytes& k, Bytes&, Bytes&) { k.assign(k.size(), 0xff); }},
        {"key one byte short", [](Bytes& k, Bytes&, Bytes&) { k.pop_back(); }},
    };
    for (const Case& c : cases) {
        Bytes key = signer.publicKey(), msg = message, s = sig;
        c.alter(key, msg, s);
        EXPECT_FALSE(BundleSignature::Verify(key, msg, s)) << c.what;
    }
}

}  // namespace
