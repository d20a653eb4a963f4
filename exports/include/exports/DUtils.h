#pragma once
// Utility functions for scripts: number and id formatting, MD5, text clean-up. This client opens
// no browser and looks nothing up on the network: OpenURL and GetPublicIpInfo say so on the log.
#include <cstdint>
#include <optional>
#include <string>

namespace exports {

class DUtils {
  public:
    static constexpr const char* kScriptName = "DUtils";

    // The id as at least six digits, zero-padded ("000042"); a negative id keeps its sign.
    static std::string id2str(std::int64_t id);
    // Amounts as the hall shows them: below 10000 as they are, then in units of 万 (10^4) and 亿
    // (10^8) with at most two decimals, cut rather than rounded ("12345" → "1.23万").
    static std::string NumToString(std::int64_t num);
    // The lowercase hexadecimal MD5 digest of the text's bytes.
    static std::string MD5Encrypt(const std::string& text);
    // The text without control characters, zero-width characters and characters beyond the
    // basic plane (emoji), which the hall's fonts cannot show.
    static std::string RemoveCharsUnused(const std::string& text);
    static void OpenURL(const std::string& url);
    static std::optional<std::string> LastOpenedUrl() { return lastUrl_; }
    // Always nothing: this client makes no network look-ups.
    static std::optional<std::string> GetPublicIpInfo();

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&DUtils::id2str>("id2str");
        d.template staticMethod<&DUtils::OpenURL>("OpenURL");
        d.template staticMethod<&DUtils::NumToString>("NumToString");
        d.template staticMethod<&DUtils::MD5Encrypt>("MD5Encrypt");
        d.template staticMethod<&DUtils::RemoveCharsUnused>("RemoveCharsUnused");
        d.template staticMethod<&DUtils::GetPublicIpInfo>("GetPublicIpInfo");
    }

  private:
    static inline std::optional<std::string> lastUrl_;
};

}  // namespace exports
