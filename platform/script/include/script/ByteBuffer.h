#pragma once
// The scripts' message byte buffer: numbers written one after another, little-endian, into an
// array that grows when the next value would not fit. Each write is one of the byte stores at the
// current position, which then advances by the value's width.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace script {

class ByteBuffer {
  public:
    // A message never needs more; a script that writes past it gets an error instead of memory.
    static constexpr std::size_t kMaxLength = 16u << 20;

    explicit ByteBuffer(std::size_t capacity = 64);

    void WriteLong(std::int64_t v);
    void WriteInt(std::int32_t v);
    void WriteUInt(std::uint32_t v);
    void WriteShort(std::int16_t v);
    void WriteUShort(std::uint16_t v);
    void WriteSByte(std::int8_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // A script number, written as a double.
    void WriteNumber(double v) { WriteDouble(v); }

    // The bytes written so far.
    std::span<const std::uint8_t> Bytes() const { return {array_.data(), position_}; }
    std::size_t Position() const { return position_; }
    std::size_t Capacity() const { return array_.size(); }

  private:
    // Grows the array so that `width` more bytes fit at the position; throws
    // common::InvalidOperationException past kMaxLength.
    void Reserve(std::size_t width);
    template <class T>
    void Write(T v);

    std::vector<std::uint8_t> array_;
    std::size_t position_ = 0;
};

}  // namespace script
