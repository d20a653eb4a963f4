#pragma once
// The field packer: base of every analytics message. A message owns a 1024-byte buffer and a
// cursor; its packMsgBody / unpackMsgBody name its fields in wire order with the little-endian
// writers and readers below. Every access is tested against the buffer before memory is touched.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "analytics/CONSTANT.h"
#include "analytics/Dumps.h"
#include "analytics/TypeInfo.h"
#include "common/Errors.h"

namespace Ostrel {

using ByteArray = std::vector<uint8_t>;

namespace Utils {
// UTF-8 bytes to text, cut at the first NUL; a last byte that is not 0 acts as if a 0 followed it.
std::string Utf8_BytesToString(std::span<const uint8_t> data);
}  // namespace Utils

// Message identity: main id, sub id, customised flag, result id.
struct TMsgIds {
    uint8_t idMain = 0;
    uint8_t idSub = 0;
    bool isCustomed = false;
    uint32_t idRes = 0;

    TMsgIds() = default;
    TMsgIds(uint8_t idMain_, uint8_t idSub_, bool isCustomed_, uint32_t idRes_)
        : idMain(idMain_), idSub(idSub_), isCustomed(isCustomed_), idRes(idRes_) {}

    friend bool operator==(const TMsgIds& a, const TMsgIds& b) {
        return a.idMain == b.idMain && a.idSub == b.idSub && a.idRes == b.idRes &&
               a.isCustomed == b.isCustomed;
    }
    // True only for another TMsgIds that compares equal.
    template <class U>
    bool Equals(const U& other) const {
        if constexpr (std::is_same_v<U, TMsgIds>)
            return *this == other;
        else
            return false;
    }
    int32_t GetHashCode() const {
        uint32_t h = (uint32_t{idMain} << 24) | (uint32_t{idSub} << 16) | (isCustomed ? 0x100u : 0u);
        return static_cast<int32_t>(h ^ idRes);
    }
};

class CMsgIds {
  public:
    CMsgIds(uint8_t idMain, uint8_t idSub, bool isCustomed, uint32_t idRes)
        : ids(idMain, idSub, isCustomed, idRes) {}
    TMsgIds ids;
};

// A value of any kind for the general-object reader: a message or other object, or an array.
using GeneralObject =
    std::variant<std::monostate, std::shared_ptr<Object>, std::vector<uint8_t>, std::vector<int16_t>,
                 std::vector<int32_t>, std::vector<uint16_t>, std::vector<uint32_t>, std::vector<int64_t>>;

class MsgUnknownPacker : public Object {
    OSTREL_TYPE(MsgUnknownPacker, "Ostrel")

  public:
    static constexpr int32_t BUF_SIZE = JsonMsg::CONSTANT::MAX_MSG_LEN;
    using Buffer = std::array<uint8_t, BUF_SIZE>;

    MsgUnknownPacker();
    MsgUnknownPacker(const MsgUnknownPacker&) = default;
    MsgUnknownPacker& operator=(const MsgUnknownPacker&) = default;
    ~MsgUnknownPacker() override = default;

    // The bytes written by the pack steps, or no array when nothing was written.
    std::optional<ByteArray> Pack();
    // Packs and hands out the buffer itself; the first bodyLen bytes are the message. `data` is unused.
    const Buffer& Pack(int32_t& bodyLen, std::span<const uint8_t> data = {});
    // Copies min(len, data length) bytes from data[offset] to the buffer (not clearing it first) and
    // runs the unpack steps. No data, or len below 1, reads nothing.
    virtual MsgUnknownPacker& Unpack(std::optional<std::span<const uint8_t>> data, int32_t len,
                                     int32_t offset);

    // Copies min(len, src length) elements (the smaller length when len is 0) from src[srcIndex] to
    // dst[dstIndex]; false without src. A range that does not fit raises an argument error first.
    template <class T>
    static bool ArrayCopy(std::optional<std::span<const T>> src, std::span<T> dst, int32_t srcIndex,
                          int32_t dstIndex, int32_t len);
    static uint16_t swap(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
    static void swap(uint16_t* value) { *value = swap(*value); }  // in place
    // UTF-8 bytes to text, cut at the first NUL; no array gives the empty text.
    static std::string Utf8ToString(const std::optional<ByteArray>& data);

    // Debug-text forwarders to the dumps of Utils (the list form is FmtHelper::ToString<T>(items,
    // prtItems) itself: a list and an array are both std::vector here).
    using Object::ToString;
    template <class T>
    static std::string ToString(const std::vector<T>& ary, bool hex) {
        return Utils::AryToString(ary, hex);
    }
    template <class T>
    static std::string ToString(const Array2D<T>& ary, bool hex) {
        return Utils::AryToString(ary, hex);
    }
    template <class T>
    static std::string ToString(const std::vector<std::vector<T>>& ary, bool hex) {
        return Utils::AryToString(ary, hex);
    }
    template <class K, class V, class... Rest>
    static std::string ToString(const std::map<K, V, Rest...>& dict, bool hex) {
        return Utils::DictToString(dict, hex);
    }
    static std::string AryToString(const std::vector<uint8_t>& ary, bool hex) {
        return Utils::AryToString(ary, hex);
    }

    const TMsgIds& Ids() const { return m_ids.ids; }
    int32_t Cursor() const { return m_offset; }
    const Buffer& RawBuffer() const { return m_buf; }

  protected:
    virtual void packBegin() { m_offset = 0; }
    virtual void packMsgBody() {}
    virtual void packEnd() {}
    virtual void unpackBegin() { m_offset = 0; }
    virtual void unpackMsgBody() {}
    virtual void unpackEnd() {}

    int32_t packedLen() const { return m_offset; }

    // ---- writers: each appends at the cursor and moves it past the value
    void packField(uint8_t field) { putBytes(field, 1); }
    void packField(int8_t field) { putBytes(static_cast<uint8_t>(field), 1); }
    void packField(bool field) { putBytes(field ? 1u : 0u, 1); }
    void packField(char16_t field) { putBytes(field, 1); }  // its low 8 bits
    void packField(int16_t field) { putBytes(static_cast<uint16_t>(field), 2); }
    void packField(uint16_t field) { putBytes(field, 2); }
    void packField(int32_t field) { putBytes(static_cast<uint32_t>(field), 4); }
    void packField(uint32_t field) { putBytes(field, 4); }
    void packField(int64_t field) { putBytes(static_cast<uint64_t>(field), 8); }
    // Text: its UTF-16 unit count (2 bytes LE), then each unit's low 8 bits.
    void packField(std::string_view strmsg);
    void packField(const char* strmsg);
    void packField(const std::string& strmsg) { packField(std::string_view(strmsg)); }
    // Arrays, no count: bytes as one block, wider elements one by one.
    void packField(std::span<const uint8_t> ary) { putBlock(ary.data(), ary.size()); }
    void packField(std::span<const int8_t> ary);
    void packField(std::span<const int16_t> ary);
    void packField(std::span<const uint16_t> ary);
    void packField(std::span<const int32_t> ary);
    void packField(std::span<const uint32_t> ary);
    // General object (boolean, enumeration, message): the block that Utils::StructToBytes gives.
    template <class T>
    requires(std::is_enum_v<T> || std::is_base_of_v<Object, T>) void packField(T& field);
    template <class T>
    void packField(const std::shared_ptr<T>& field);
    // Generic array: optional count byte (len, or the array's length cut to 8 bits when len is 0),
    // then each element as a general object.
    template <class T>
    void packField(std::span<T> ary, uint8_t len, bool packLen);

    // ---- readers
    void unpackField(uint8_t& field) { field = static_cast<uint8_t>(getBytes(1)); }
    void unpackField(bool& field) { field = getBytes(1) != 0; }
    void unpackField(char16_t& field) { field = static_cast<char16_t>(getBytes(1)); }
    void unpackField(int16_t& field) { field = static_cast<int16_t>(getBytes(2)); }
    void unpackField(uint16_t& field) { field = static_cast<uint16_t>(getBytes(2)); }
    void unpackField(int32_t& field) { field = static_cast<int32_t>(getBytes(4)); }
    void unpackField(uint32_t& field) { field = static_cast<uint32_t>(getBytes(4)); }
    void unpackField(int64_t& field);
    void unpackField(uint64_t& field);
    void unpackField(float& field);
    void unpackField(double& field);
    // Caller's count, guarded: stops quietly once the cursor reaches the buffer's end.
    void unpackField(std::span<uint8_t> ary, int32_t iDataLen) {
        // What a byte-by-byte loop would take before the guard or the array's end stops it, in one
        // copy; when the array ends first and the buffer has not, the next byte is out of range.
        if (iDataLen <= 0 || m_offset >= BUF_SIZE) return;
        if (m_offset < 0) outOfRange();
        const size_t n = std::min(ary.size(), static_cast<size_t>(std::min(iDataLen, BUF_SIZE - m_offset)));
        if (n > 0) std::memcpy(ary.data(), m_buf.data() + m_offset, n);
        m_offset += static_cast<int32_t>(n);
        if (n < static_cast<size_t>(iDataLen) && m_offset < BUF_SIZE) outOfRange();
    }
    void unpackField(std::span<uint16_t> ary, int32_t iDataLen);
    // Count byte (unpackLen) or the array's length; only the byte form is guarded.
    void unpackField(std::span<uint8_t> ary, bool unpackLen);
    void unpackField(std::span<int16_t> ary, bool unpackLen) { readArray(ary, unpackLen); }
    void unpackField(std::span<uint16_t> ary, bool unpackLen) { readArray(ary, unpackLen); }
    void unpackField(std::span<int32_t> ary, bool unpackLen) { readArray(ary, unpackLen); }
    void unpackField(std::span<uint32_t> ary, bool unpackLen) { readArray(ary, unpackLen); }
    // Output forms: a count byte, then a new array of exactly that many elements.
    void unpackField(std::vector<uint8_t>& ary) { readNewArray(ary); }
    void unpackField(std::vector<int32_t>& ary) { readNewArray(ary); }
    // Generic array reader: count byte or length, each element by the generic element reader.
    template <class T>
    int32_t unpackField(std::span<T> ary, bool unpackLen);
    // Generic element reader; returns the bytes taken.
    template <class T>
    int32_t unpackField(T& field);
    template <class T>
    int32_t unpackField(std::shared_ptr<T>& field);
    // General-object reader; returns a byte count.
    int32_t unpackField(GeneralObject& field);

    // A signed 32-bit look at the bytes at the cursor (cursor unchanged); len gets the width taken.
    int32_t valueOf(const TypeInfo& tp, int32_t& len) const;

    CMsgIds m_ids;
    int32_t m_offset = 0;
    Buffer m_buf{};

  private:
    [[noreturn]] static void outOfRange();
    uint8_t at(int64_t pos) const {
        if (pos < 0 || pos >= BUF_SIZE) outOfRange();
        return m_buf[static_cast<size_t>(pos)];
    }
    // Byte i of value goes to the cursor, the cursor moving before each store.
    void putBytes(uint64_t value, int width) {
        if (m_offset >= 0 && m_offset <= BUF_SIZE - width) {
            // all in range: one test for the whole value
            uint8_t* out = m_buf.data() + m_offset;
            for (int i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
            m_offset += width;
            return;
        }
        for (int i = 0; i < width; ++i) {
            int32_t pos = m_offset++;
            if (pos < 0 || pos >= BUF_SIZE) outOfRange();
            m_buf[static_cast<size_t>(pos)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    uint64_t getBytes(int width) {
        uint64_t v = 0;
        if (m_offset >= 0 && m_offset <= BUF_SIZE - width) {
            // all in range: one test for the whole value
            const uint8_t* in = m_buf.data() + m_offset;
            for (int i = 0; i < width; ++i) v |= uint64_t{in[i]} << (8 * i);
            m_offset += width;
            return v;
        }
        for (int i = 0; i < width; ++i) v |= uint64_t{at(m_offset++)} << (8 * i);
        return v;
    }
    // The whole block is tested before anything is copied. Inline: a record packs its texts with it.
    void putBlock(const uint8_t* data, size_t size) {
        if (m_offset < 0 || static_cast<int64_t>(m_offset) + static_cast<int64_t>(size) > BUF_SIZE)
            throw common::ArgumentException("Destination array was not long enough.");
        if (size > 0) std::memcpy(m_buf.data() + m_offset, data, size);
        m_offset += static_cast<int32_t>(size);
    }
    template <class T>
    void readWide(T& field);
    template <class F, class Bits>
    void readFloat(F& field);
    template <class T>
    void readElement(T& element) {
        T v{};
        unpackField(v);
        element = v;
    }
    template <class T>
    void readArray(std::span<T> ary, bool unpackLen) {
        size_t count = unpackLen ? static_cast<size_t>(getBytes(1)) : ary.size();
        for (size_t i = 0; i < count; ++i) {
            if (i >= ary.size()) outOfRange();
            readElement(ary[i]);
        }
    }
    template <class T>
    void readNewArray(std::vector<T>& ary) {
        ary.assign(static_cast<size_t>(getBytes(1)), T{});
        for (auto& e : ary) readElement(e);
    }
};

template <class T>
bool MsgUnknownPacker::ArrayCopy(std::optional<std::span<const T>> src, std::span<T> dst, int32_t srcIndex,
                                 int32_t dstIndex, int32_t len) {
    if (!src) return false;
    int64_t count = len != 0 ? std::min<int64_t>(len, static_cast<int64_t>(src->size()))
                             : static_cast<int64_t>(std::min(src->size(), dst.size()));
    if (srcIndex < 0 || dstIndex < 0 || count < 0)
        throw common::ArgumentOutOfRangeException("Non-negative number required.");
    if (srcIndex + count > static_cast<int64_t>(src->size()) ||
        dstIndex + count > static_cast<int64_t>(dst.size()))
        throw common::ArgumentException(
            "Source array was not long enough. Check srcIndex and length, and the array's lower bounds.");
    if (count > 0)
        std::memmove(dst.data() + dstIndex, src->data() + srcIndex, static_cast<size_t>(count) * sizeof(T));
    return true;
}

}  // namespace Ostrel

template <>
struct std::hash<Ostrel::TMsgIds> {
    size_t operator()(const Ostrel::TMsgIds& ids) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(ids.GetHashCode()));
    }
};
