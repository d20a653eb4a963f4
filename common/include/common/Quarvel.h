#pragma once
// The byte stores of the scripts' message byte buffer: each writes one number into a byte array
// at any position, least significant byte first (the device's order), without allocating. A store
// that would reach past the array's end is refused before any byte is written.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace common {

class Quarvel {
  public:
    using Bytes = std::span<std::uint8_t>;

    // In this order: the byte buffer's 64-, 32-, float, double, 16- and 8-bit writes use them.
    static void MoveToBytes(Bytes bytes, int p, std::int64_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::uint64_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::int32_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::uint32_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, float v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, double v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::int16_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::uint16_t v) { Store(bytes, p, v); }
    static void MoveToBytes(Bytes bytes, int p, std::int8_t v) { Store(bytes, p, v); }
    // Every other type has no store: an unsigned byte, a bool, a char or an enumeration would
    // otherwise be promoted to int and written as four bytes by the 32-bit store.
    template <class T>
    static void MoveToBytes(Bytes bytes, int p, T v) = delete;

    // Throws common::ArgumentOutOfRangeException naming the store, the position and the length.
    [[noreturn]] static void Refuse(std::size_t width, int p, std::size_t length);

  private:
    static_assert(std::endian::native == std::endian::little, "the stores copy the host's byte order");

    // One unsigned compare of the position with the last one that fits: a negative position turns
    // into a huge one, and no sum can wrap. The first test folds away wherever the length is known.
    template <class T>
    static void Store(Bytes bytes, int p, T v) {
        if (bytes.size() < sizeof(T) || static_cast<std::size_t>(p) > bytes.size() - sizeof(T)) [[unlikely]]
            Refuse(sizeof(T), p, bytes.size());
        std::memcpy(bytes.data() + p, &v, sizeof(T));
    }
};

}  // namespace common
