/*
 * Writes fixed-width numbers into a growing byte array: each typed method hands its value to one
 * template, which makes room, stores the bytes at the write position and moves the position on by
 * the value's size.
 */
#include "script/ByteBuffer.h"

#include <algorithm>
#include <string>

#include "common/Errors.h"
#include "common/Quarvel.h"

namespace script {

ByteBuffer::ByteBuffer(std::size_t capacity) : array_(std::clamp<std::size_t>(capacity, 1, kMaxLength)) {}

void ByteBuffer::Reserve(std::size_t width) {
    if (position_ + width <= array_.size()) return;
    if (position_ + width > kMaxLength)
        throw common::InvalidOperationException("the byte buffer may not grow beyond " +
                                                std::to_string(kMaxLength) + " bytes");
    // Doubling keeps repeated writes cheap, and the second term covers a value wider than the
    // doubled size: with 1 byte and position 0, an eight-byte write gives max(2, 8) = 8.
    array_.resize(std::min(kMaxLength, std::max(array_.size() * 2, position_ + width)));
}

template <class T>
void ByteBuffer::Write(T v) {
    Reserve(sizeof(T));
    common::Quarvel::MoveToBytes(array_, static_cast<int>(position_), v);
    position_ += sizeof(T);
}

void ByteBuffer::WriteLong(std::int64_t v) {
    Write(v);
}
void ByteBuffer::WriteInt(std::int32_t v) {
    Write(v);
}
void ByteBuffer::WriteUInt(std::uint32_t v) {
    Write(v);
}
void ByteBuffer::WriteShort(std::int16_t v) {
    Write(v);
}
void ByteBuffer::WriteUShort(std::uint16_t v) {
    Write(v);
}
void ByteBuffer::WriteSByte(std::int8_t v) {
    Write(v);
}
void ByteBuffer::WriteFloat(float v) {
    Write(v);
}
void ByteBuffer::WriteDouble(double v) {
    Write(v);
}

}  // namespace script
