#pragma once
// Utils: text, address and byte helpers of the tracking client. Texts are UTF-8 at this interface;
// where a rule counts characters it counts UTF-16 code units, as the wire's peers do. "GBK" in the
// names means GB18030 (code page 54936).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::Utils {

// The text before its first NUL character; the whole text when it holds none.
std::string RemoveCharsUnused(std::string_view text);

// GB18030 bytes of the text cut at its first NUL, at most maxLength of them; reallen = bytes
// returned. The cut falls at a byte count, so the last character may be split. A negative maximum
// raises common::OverflowException.
std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::uint16_t maxLength,
                                               std::uint16_t& reallen);
std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::int32_t maxLength,
                                               std::int32_t& reallen);
// Exactly lenMax bytes (the converted length when lenMax is 0), zero-padded or cut, no terminator.
std::vector<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::int32_t lenMax);
// Writes the first min(converted, result.size()) bytes into result, leaves the rest; returns result.
std::span<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::span<std::uint8_t> result);
// The form with a maximum and reallen, into the caller's storage: the GB18030 bytes of the text cut
// at its first NUL, at most result.size() of them, go to the start of result; reallen = their count.
std::span<std::uint8_t> Utf8StringToGBKBytes(std::string_view text, std::span<std::uint8_t> result,
                                             std::uint16_t& reallen);

// GB18030 bytes to text, cut at the first NUL.
std::string GBKBytesToUtf8String(std::span<const std::uint8_t> data);
// Stores 0 into the last byte of data (its terminator slot), then decodes the whole array up to its
// first NUL. Ill-formed UTF-8 becomes U+FFFD.
std::string Utf8BytesToUtf8String(std::span<std::uint8_t> data);
// Decodes count bytes from index up to the first NUL; the array is not changed. A range outside
// data raises common::ArgumentOutOfRangeException.
std::string Utf8BytesToUtf8String(std::span<const std::uint8_t> data, std::int32_t index, std::int32_t count);
// As the whole-array form, in the encoding known under codePageName ("utf-8", "GB18030", ...). An
// unknown name raises common::ArgumentException.
std::string EncodedBytesToString(std::span<std::uint8_t> data, std::string_view codePageName);

// The text's UTF-8 bytes and one 0 byte; NULs inside the text are kept.
std::vector<std::uint8_t> Utf8StringToUtf8Bytes(std::string_view text);
// lenFirst: one count byte (buffer length with terminator, modulo 256) before the NUL-terminated
// buffer; otherwise the NUL-terminated buffer alone.
std::vector<std::uint8_t> CreateByteArray(std::string_view src, bool lenFirst);

// Copies length bytes only when both ranges fit; a negative index or length raises
// common::ArgumentOutOfRangeException.
void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::int32_t sourceIndex,
               std::span<std::uint8_t> destinationArray, std::int32_t destinationIndex, std::int32_t length);
// Copies the first min(source, destination) bytes.
void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::span<std::uint8_t> destinationArray);
// As the two-array form, further limited to length bytes (negative: ArgumentOutOfRangeException).
void ArrayCopy(std::span<const std::uint8_t> sourceArray, std::span<std::uint8_t> destinationArray,
               std::int32_t length);
// Copies the NUL-terminated UTF-8 buffer of source as the two-array form does.
void ArrayCopy(std::string_view source, std::span<std::uint8_t> destinationArray);

// The little-endian 32-bit integer at *offset, advancing *offset by 4 (one byte before each read, so
// after an IndexOutOfRangeException it stands one past the byte that failed).
std::int32_t GetInt(std::span<const std::uint8_t> data, std::int32_t* offset);
// The little-endian 32-bit integer at offset.
std::int32_t GetInt(std::span<const std::uint8_t> data, std::int32_t offset);

bool BitIs1(std::int32_t intval, std::int32_t index);
bool BitIs0(std::int32_t intval, std::int32_t index);
// False for a missing array, true for an empty one.
bool AllOk(const std::vector<bool>* ary);
bool AllOk(const std::vector<bool>& ary);

// 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
std::string MD5Encrypt(std::string_view strText);

// IPv4 number: bits 31..24 hold the first octet.
std::string IpString(std::uint32_t ip);
std::string IpStringFormated(std::uint32_t ip);
// 0 for fewer than 4 parts; parts above 255 are OR-ed in uncut. A part that is not an unsigned
// 32-bit decimal raises common::FormatException or common::OverflowException.
std::uint32_t StringToIp(std::string_view strIp);
bool IsIPv6(std::string_view ip);
// The host of "host:port" or "[host]:port" for that port, else the empty text.
std::string GetIpFromREP(std::string_view ipport, std::int32_t port);

// src when it has at most cnt - 3 code units, else its first cnt - 3 units and "..." when addDot.
// cnt below 3 raises common::ArgumentOutOfRangeException.
std::string GetSubStringWithDot(std::string_view src, std::int32_t cnt, bool addDot);

}  // namespace Ostrel::Utils
