#pragma once
// An Ed25519 key pair made with OpenSSL, as the bundle packer makes one and signs with it: what the
// host's tests sign bundles with and check signatures against.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kaltrin::testing {

class TestSigner {
  public:
    using Bytes = std::vector<std::uint8_t>;

    TestSigner() { Renew(); }

    // A new key pair: what is signed from now on no longer matches the old public key.
    void Renew() {
        EVP_PKEY* made = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EXPECT_TRUE(ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &made) == 1);
        EVP_PKEY_CTX_free(ctx);
        key_.reset(made);
        publicKey_.assign(32, 0);
        std::size_t len = publicKey_.size();
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(made, publicKey_.data(), &len), 1);
    }

    Bytes Sign(const Bytes& message) const {
        Bytes sig(64);
        std::size_t len = sig.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()), 1);
        EXPECT_EQ(EVP_DigestSign(ctx, sig.data(), &len, message.data(), message.size()), 1);
        EVP_MD_CTX_free(ctx);
        return sig;
    }

    const Bytes& publicKey() const { return publicKey_; }

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
    Bytes publicKey_;
};

}  // namespace Kaltrin::testing
