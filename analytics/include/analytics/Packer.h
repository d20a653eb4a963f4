#pragma once
// The type-driven message layer: Packer, the base of every concrete message, with its factory
// CreateObject, and the members of Utils that turn types and objects into byte counts and bytes.
#include <memory>
#include <optional>
#include <span>

#include "analytics/MsgUnknownPacker.h"
#include "analytics/TypeInfo.h"

namespace Ostrel {

class Packer : public MsgUnknownPacker {
    OSTREL_TYPE(Packer, "Ostrel")

  public:
    Packer() = default;

    // The message of class tp unpacked from data at offset (at most its `_SIZE` bytes), a partly
    // filled one when a reader failed (logged), or nothing when it could not be made (logged).
    static std::shared_ptr<Object> CreateObject(const TypeInfo& tp, std::span<const uint8_t> data,
                                                int32_t offset);
    // A T from T's (bytes, length) constructor; dataLen 0 means the whole of data.
    template <class T>
    static std::shared_ptr<T> CreateObject(std::span<const uint8_t> data, int32_t dataLen) {
        return std::make_shared<T>(data, dataLen == 0 ? static_cast<int32_t>(data.size()) : dataLen);
    }

  protected:
    void packBegin() override { m_offset = 0; }
    void packEnd() override {}
    void unpackBegin() override {}  // Unpack has already put the cursor at 0

    using MsgUnknownPacker::unpackField;
    // Arrays read in place without a count byte: as many elements as the array holds.
    void unpackField(std::span<uint8_t> ary) { MsgUnknownPacker::unpackField(ary, false); }
    void unpackField(std::span<int8_t> ary) { MsgUnknownPacker::unpackField<int8_t>(ary, false); }
    void unpackField(std::span<int32_t> ary) { MsgUnknownPacker::unpackField(ary, false); }
    void unpackField(std::span<uint32_t> ary) { MsgUnknownPacker::unpackField(ary, false); }
    template <class T>
    void unpackField(std::span<T> ary) {
        MsgUnknownPacker::unpackField<T>(ary, false);
    }

    template <class T>
    static int32_t sizeOf();
};

namespace detail {
template <class T>
inline constexpr bool kPlainValue =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, char16_t>;
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

namespace Utils {

// 0 unless tp derives from Packer; else its `_SIZE`, capped at 1024 (smaller values as they are).
int32_t SizeOfStruct(const TypeInfo& tp);
// Byte width of a type by its runtime name; classes give SizeOfStruct.
int32_t sizeOf(const TypeInfo& tp);
// 1, 2 or 4 for enumerations over System.Byte, System.Int16, System.Int32; else 0.
int32_t CalculateEnumSize(const TypeInfo& tType);

template <class T>
int32_t sizeOf() {
    return sizeOf(TypeOf<T>());
}
template <class T>
int32_t sizeOf(const T&) {
    return sizeOf<T>();
}
template <class T>
int32_t CalculateEnumSize() {
    return CalculateEnumSize(TypeOf<T>());
}

template <class T>
int32_t SizeOfStruct(const T& obj) {
    if constexpr (detail::kPlainValue<T>) {
        return sizeOf<T>();
    } else if constexpr (std::is_pointer_v<T> || detail::IsSharedPtr<T>::value) {
        if (!obj) throw common::NullReferenceException();
        return SizeOfStruct(*obj);
    } else {
        static_assert(std::is_base_of_v<Object, T>, "no runtime type for this object");
        return SizeOfStruct(obj.GetType());
    }
}

// The bytes of a message (its Pack()), or nothing for an object without a byte form.
std::optional<ByteArray> StructToBytes(Object& obj);

template <class T>
requires(!std::is_base_of_v<Object, T> && !std::is_pointer_v<T> &&
         !detail::IsSharedPtr<T>::value) std::optional<ByteArray> StructToBytes(const T& obj) {
    if constexpr (std::is_same_v<T, bool>) {
        return ByteArray{static_cast<uint8_t>(obj ? 1 : 0)};
    } else if constexpr (std::is_enum_v<T>) {
        ByteArray bytes(static_cast<size_t>(CalculateEnumSize<T>()));
        auto value = static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(obj));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    } else {
        return std::nullopt;
    }
}
template <class T>
std::optional<ByteArray> StructToBytes(T* obj) {
    if (!obj) throw common::NullReferenceException();
    return StructToBytes(*obj);
}
template <class T>
std::optional<ByteArray> StructToBytes(const std::shared_ptr<T>& obj) {
    return StructToBytes(obj.get());
}

inline std::shared_ptr<Object> BytesToStruct(std::span<const uint8_t> bytes, const TypeInfo& type,
                                             int32_t offset) {
    return Packer::CreateObject(type, bytes, offset);
}
// Replaces obj by a new object of its own class made from bytes at offset; returns that class's
// capped `_SIZE` (not the bytes actually unpacked).
int32_t BytesToStruct(std::span<const uint8_t> bytes, std::shared_ptr<Object>& obj, int32_t offset);

}  // namespace Utils

template <class T>
int32_t Packer::sizeOf() {
    return Utils::sizeOf<T>();
}

// ---- generic members of the field packer that stand on the message layer

template <class T>
requires(std::is_enum_v<T> || std::is_base_of_v<Object, T>) void MsgUnknownPacker::packField(T& field) {
    std::optional<ByteArray> block = Utils::StructToBytes(field);
    if (!block) throw common::NullReferenceException();
    putBlock(block->data(), block->size());
}

template <class T>
void MsgUnknownPacker::packField(const std::shared_ptr<T>& field) {
    if (!field) throw common::NullReferenceException();
    packField(*field);
}

template <class T>
void MsgUnknownPacker::packField(std::span<T> ary, uint8_t len, bool packLen) {
    if (len == 0) len = static_cast<uint8_t>(ary.size());
    if (packLen) packField(len);
    for (size_t i = 0; i < len; ++i) {
        if (i >= ary.size()) outOfRange();
        packField(ary[i]);
    }
}

template <class T>
int32_t MsgUnknownPacker::unpackField(std::span<T> ary, bool unpackLen) {
    size_t count = unpackLen ? static_cast<size_t>(getBytes(1)) : ary.size();
    for (size_t i = 0; i < count; ++i) {
        if (i >= ary.size()) outOfRange();
        unpackField(ary[i]);
    }
    return static_cast<int32_t>(count);
}

template <class T>
int32_t MsgUnknownPacker::unpackField(T& field) {
    static_assert(!std::is_base_of_v<Object, T>, "messages are read through std::shared_ptr");
    if constexpr (requires { field.size(); }) {
        return 0;  // an array: nothing is read
    } else if constexpr (std::is_enum_v<T>) {
        int32_t n = Utils::CalculateEnumSize<T>();
        if (n == 0) return Utils::sizeOf<T>();
        field = static_cast<T>(static_cast<std::underlying_type_t<T>>(getBytes(n)));
        return n;
    } else {
        // Plain values are read little-endian when the runtime width is their real width.
        int32_t width = Utils::sizeOf<T>();
        if (static_cast<size_t>(width) != sizeof(T) || std::is_floating_point_v<T>) return width;
        field = static_cast<T>(getBytes(width));
        return width;
    }
}

template <class T>
int32_t MsgUnknownPacker::unpackField(std::shared_ptr<T>& field) {
    if (!field) throw common::NullReferenceException();
    int32_t size = Utils::sizeOf<T>();
    std::shared_ptr<Object> made = Utils::BytesToStruct(m_buf, field->GetType(), m_offset);
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(made);
    if (made && !typed) throw common::InvalidCastException();
    field = std::move(typed);
    m_offset += size;
    return size;
}

}  // namespace Ostrel
