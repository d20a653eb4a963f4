/*
 * Writes message fields into one fixed buffer and reads them back, both through the cursor
 * m_offset. Pack and Unpack each run a begin, a body and an end step in that order, and the body
 * step calls the field overloads here. Fields carry no names or tags, so they must be read in the
 * order and with the widths they were written. After packing, the cursor is the length of the
 * message.
 */
#include "analytics/MsgUnknownPacker.h"

#include <unicode/unistr.h>

#include <bit>
#include <cstring>

#include "analytics/Packer.h"
#include "analytics/TextUtils.h"

namespace Ostrel {

std::string TypeInfo::FullName() const {
    if (nameSpace.empty()) return std::string(name);
    std::string full(nameSpace);
    full += '.';
    full += name;
    return full;
}

MsgUnknownPacker::MsgUnknownPacker() : m_ids(0, 0, false, 0) {}

void MsgUnknownPacker::outOfRange() {
    throw common::IndexOutOfRangeException();
}

std::optional<ByteArray> MsgUnknownPacker::Pack() {
    packBegin();
    packMsgBody();
    packEnd();
    // A cursor still at 0 means that no byte was written, which is reported as no array rather
    // than an empty one.
    if (m_offset <= 0) return std::nullopt;
    // The cursor may stand past the buffer only after a failed write, which has already thrown.
    ByteArray bytes(static_cast<size_t>(std::min(m_offset, BUF_SIZE)));
    std::memcpy(bytes.data(), m_buf.data(), bytes.size());  // a library block copy beats rep movs here
    return bytes;
}

// Returns the object's own buffer without a copy. Only its first bodyLen bytes belong to this
// message, and the next Pack or Unpack on the same object overwrites them. The span argument is
// ignored.
const MsgUnknownPacker::Buffer& MsgUnknownPacker::Pack(int32_t& bodyLen, std::span<const uint8_t>) {
    packBegin();
    packMsgBody();
    packEnd();
    bodyLen = m_offset;
    return m_buf;
}

MsgUnknownPacker& MsgUnknownPacker::Unpack(std::optional<std::span<const uint8_t>> data, int32_t len,
                                           int32_t offset) {
    // The cursor goes back to 0 before the checks, so the early returns leave it there too. They
    // also skip the three steps, and the fields keep their earlier values.
    m_offset = 0;
    if (len < 1) return *this;
    // offset applies to data only; the bytes land at the front of m_buf, where the cursor now
    // stands.
    if (!ArrayCopy<uint8_t>(data, std::span<uint8_t>(m_buf), offset, 0, len)) return *this;
    unpackBegin();
    unpackMsgBody();
    unpackEnd();
    return *this;
}

void MsgUnknownPacker::packField(std::string_view strmsg) {
    icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(strmsg.data(), static_cast<int32_t>(strmsg.size())));
    const int32_t n = units.length();
    // The prefix counts UTF-16 units, not UTF-8 bytes, and each unit then takes one byte, its low
    // eight bits. For é, two bytes in UTF-8, this writes a count of 1 and then 0xE9.
    packField(static_cast<uint16_t>(n));
    for (int32_t i = 0; i < n; ++i) packField(static_cast<uint8_t>(units.charAt(i)));
}

void MsgUnknownPacker::packField(const char* strmsg) {
    // Tested first because building a string_view from a null pointer is undefined.
    if (strmsg == nullptr) throw common::NullReferenceException();
    packField(std::string_view(strmsg));
}

// The array overloads write the elements alone, with no count ahead of them, so the reading side
// has to know how many there are.
void MsgUnknownPacker::packField(std::span<const int8_t> ary) {
    for (int8_t v : ary) packField(v);
}
void MsgUnknownPacker::packField(std::span<const int16_t> ary) {
    for (int16_t v : ary) packField(v);
}
void MsgUnknownPacker::packField(std::span<const uint16_t> ary) {
    for (uint16_t v : ary) packField(v);
}
void MsgUnknownPacker::packField(std::span<const int32_t> ary) {
    for (int32_t v : ary) packField(v);
}
void MsgUnknownPacker::packField(std::span<const uint32_t> ary) {
    for (uint32_t v : ary) packField(v);
}

// 64-bit readers compose from the highest byte down, storing after each byte, and move the
// cursor only at the end: a failing read leaves the target 0 and the cursor where it was.
template <class T>
void MsgUnknownPacker::readWide(T& field) {
    field = 0;
    uint64_t v = 0;
    // Starting at offset 7 makes a read that crosses the end of the buffer fail on its first byte,
    // before anything is stored. Bytes 02 01 followed by six zeros end up as 0x0102.
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | at(int64_t{m_offset} + i);
        field = static_cast<T>(v);
    }
    m_offset += 8;
}

// Float readers move the cursor first, then test the range and take the bytes.
template <class F, class Bits>
void MsgUnknownPacker::readFloat(F& field) {
    // Kept in 64 bits so that the range test below cannot overflow. When that test throws, the
    // cursor has already moved.
    const int64_t start = m_offset;
    m_offset += static_cast<int32_t>(sizeof(F));
    if (start < 0 || start + static_cast<int64_t>(sizeof(F)) > BUF_SIZE)
        throw common::ArgumentException("Destination array is not long enough.");
    Bits bits = 0;
    // The lowest byte comes first: 00 00 80 3F gives 0x3F800000, which is 1.0f.
    for (size_t i = 0; i < sizeof(F); ++i) bits |= Bits{m_buf[static_cast<size_t>(start) + i]} << (8 * i);
    field = std::bit_cast<F>(bits);
}

void MsgUnknownPacker::unpackField(int64_t& field) {
    readWide(field);
}
void MsgUnknownPacker::unpackField(uint64_t& field) {
    readWide(field);
}
void MsgUnknownPacker::unpackField(float& field) {
    readFloat<float, uint32_t>(field);
}
void MsgUnknownPacker::unpackField(double& field) {
    readFloat<double, uint64_t>(field);
}

void MsgUnknownPacker::unpackField(std::span<uint16_t> ary, int32_t iDataLen) {
    // Reaching the end of the buffer ends the loop quietly, and the remaining elements keep their
    // values. A count larger than the array throws instead, after the elements that fit have been
    // filled.
    for (int32_t i = 0; i < iDataLen && m_offset < BUF_SIZE; ++i) {
        if (static_cast<size_t>(i) >= ary.size()) outOfRange();
        readElement(ary[static_cast<size_t>(i)]);
    }
}

void MsgUnknownPacker::unpackField(std::span<uint8_t> ary, bool unpackLen) {
    // With unpackLen the count is taken from the message first, which moves the data start;
    // otherwise the size of ary decides.
    const int32_t count = unpackLen ? static_cast<int32_t>(getBytes(1)) : static_cast<int32_t>(ary.size());
    unpackField(ary, count);
}

int32_t MsgUnknownPacker::unpackField(GeneralObject& field) {
    return std::visit(
        [this, &field](auto& value) -> int32_t {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                throw common::NullReferenceException();
            } else if constexpr (std::is_same_v<V, std::shared_ptr<Object>>) {
                if (!value) throw common::NullReferenceException();
                // Decoding works on a second pointer, and field is assigned only after the call
                // returns, so an exception leaves field and cursor as they were.
                std::shared_ptr<Object> obj = value;
                int32_t size = Utils::BytesToStruct(m_buf, obj, m_offset);
                field = std::move(obj);
                m_offset += size;
                return size;
            } else if constexpr (std::is_same_v<V, std::vector<uint8_t>>) {
                unpackField(std::span<uint8_t>(value), true);
                // The array branches return the size of the whole array in bytes, whatever count
                // the message carried: three int32 elements give 12.
                return static_cast<int32_t>(value.size());
            } else if constexpr (std::is_same_v<V, std::vector<int16_t>>) {
                unpackField(std::span<int16_t>(value), true);
                return static_cast<int32_t>(2 * value.size());
            } else if constexpr (std::is_same_v<V, std::vector<int32_t>>) {
                unpackField(std::span<int32_t>(value), true);
                return static_cast<int32_t>(4 * value.size());
            } else {
                return 0;  // any other array: nothing is read
            }
        },
        field);
}

// Reads an integer at the cursor without moving it; len tells the caller how many bytes it covers.
// A type whose namespace does not contain System gives 0 with len 0, and any other name not listed
// below counts as one byte.
int32_t MsgUnknownPacker::valueOf(const TypeInfo& tp, int32_t& len) const {
    len = 0;
    if (tp.nameSpace.find("System") == std::string_view::npos) return 0;
    const std::string_view n = tp.name;
    if (n == "Int16" || n == "UInt16")
        len = 2;
    else if (n == "Int32" || n == "UInt32")
        len = 4;
    else
        len = 1;
    // Composed little-endian, like the readers.
    uint32_t v = 0;
    // Built unsigned so that a byte can be shifted into the top bit. Narrow values are not
    // sign-extended: FF FF read as Int16 gives 65535.
    for (int32_t i = 0; i < len; ++i) v |= uint32_t{at(int64_t{m_offset} + i)} << (8 * i);
    return static_cast<int32_t>(v);
}

namespace Utils {
// Decoding up to the first NUL gives what a copy with an added 0 byte would give.
std::string Utf8_BytesToString(std::span<const uint8_t> data) {
    if (data.empty()) return {};
    return Utf8BytesToUtf8String(data, 0, static_cast<int32_t>(data.size()));
}
}  // namespace Utils

std::string MsgUnknownPacker::Utf8ToString(const std::optional<ByteArray>& data) {
    // Absent data and empty data both come out as an empty string.
    if (!data) return {};
    return Utils::Utf8_BytesToString(*data);
}

}  // namespace Ostrel
