#pragma once
// GB18030 in one pass, without ICU's UTF-16 detour: tables built once from ICU's own converter at
// first use map code points to bytes and back. Only well-formed input takes these paths; whoever
// calls them falls back to ICU for the rest, so the output is ICU's byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Ostrel::Utils::gb18030 {

// Writes the GB18030 bytes of text into out, which has room for twice text's size (no character
// grows more), and returns how many; nothing when text is not well-formed UTF-8. A raw buffer, so
// that a caller's scratch is not cleared and filled anew for every text.
std::optional<std::size_t> EncodeWellFormed(std::string_view text, char* out);

// Appends the UTF-8 form of data up to its first NUL to out. False, with out left as it was, when
// data holds a sequence that is not a complete, assigned GB18030 character before that NUL.
bool DecodeRegular(std::span<const std::uint8_t> data, std::string& out);

}  // namespace Ostrel::Utils::gb18030
