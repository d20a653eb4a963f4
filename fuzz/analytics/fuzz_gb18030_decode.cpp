// GB18030 decoding of arbitrary bytes, and the encode round trip of what it decodes: decoding what
// the encoder wrote must give the decoded text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "analytics/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Utils = Ostrel::Utils;
    const std::string text = Utils::GBKBytesToUtf8String(std::span<const std::uint8_t>(data, size));
    if (text.find('\0') != std::string::npos) std::abort();  // the decoder cuts at the first NUL

    std::int32_t len = 0;
    const std::vector<std::uint8_t> encoded = Utils::Utf8StringToGBKBytes(text, 0x7FFFFFFF, len);
    if (len != static_cast<std::int32_t>(encoded.size())) std::abort();
    if (Utils::GBKBytesToUtf8String(encoded) != text) std::abort();

    // a cap may split the last character; the rest must still decode without harm
    std::uint16_t capped = 0;
    const auto cut = Utils::Utf8StringToGBKBytes(text, static_cast<std::uint16_t>(size / 2), capped);
    Utils::GBKBytesToUtf8String(cut);

    // the same bytes read as UTF-8 give well-formed UTF-8 that survives its own round trip
    std::vector<std::uint8_t> copy(data, data + size);
    const std::string utf8 = Utils::Utf8BytesToUtf8String(copy);
    const auto utf8Bytes = Utils::Utf8StringToUtf8Bytes(utf8);
    if (std::string(utf8Bytes.begin(), utf8Bytes.end() - 1) != utf8) std::abort();
    return 0;
}
