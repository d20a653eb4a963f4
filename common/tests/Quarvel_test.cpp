#include "common/Quarvel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/Errors.h"

namespace common {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores into a 12-byte array filled with 0xAA, so that any byte written outside the width shows.
Bytes After(const std::function<void(Quarvel::Bytes)>& store) {
    Bytes b(12, 0xAA);
    // The store has to write through to b: its parameter is passed by value, so it must be a view
    // and not a copy.
    store(b);
    return b;
}

// p plus the length of written must stay within 12, because the indexing is unchecked.
Bytes Expect(int p, const Bytes& written) {
    Bytes b(12, 0xAA);
    for (std::size_t i = 0; i < written.size(); ++i) b[static_cast<std::size_t>(p) + i] = written[i];
    return b;
}

// Whether a store of a T compiles: each listed number type has one of its own; an unsigned byte,
// a bool or a char has none (they used to be promoted to int and written as four bytes).
template <class T>
constexpr bool kHasStore = requires(Quarvel::Bytes b, T v) {
    Quarvel::MoveToBytes(b, 0, v);
};
static_assert(kHasStore<std::int64_t> && kHasStore<std::uint64_t> && kHasStore<std::int32_t> &&
              kHasStore<std::uint32_t> && kHasStore<float> && kHasStore<double> && kHasStore<std::int16_t> &&
              kHasStore<std::uint16_t> && kHasStore<std::int8_t>);
static_assert(!kHasStore<std::uint8_t> && !kHasStore<unsigned char> && !kHasStore<bool> && !kHasStore<char>);

TEST(Quarvel, WritesEachWidthLittleEndianAtAnyPosition) {
    struct Case {
        const char* what;
        int p;
        std::function<void(Quarvel::Bytes, int)> store;
        Bytes bytes;
    };
    // The type of each literal sets the width stored. 258 is 0x0102, so its bytes are 2, 1, 0, 0;
    // 1.0f is 0x3F800000, so 0x3F comes last. Odd positions show that no alignment is needed, and
    // the stores at 4 (eight bytes), 10 (two) and 11 (one) end exactly on the last byte.
    const Case cases[] = {
        {"int32 258", 2, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int32_t{258}); }, {2, 1, 0, 0}},
        {"int32 -1",
         2,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int32_t{-1}); },
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"float 1", 0, [](auto b, int p) { Quarvel::MoveToBytes(b, p, 1.0f); }, {0, 0, 0x80, 0x3F}},
        {"float 1, odd", 3, [](auto b, int p) { Quarvel::MoveToBytes(b, p, 1.0f); }, {0, 0, 0x80, 0x3F}},
        {"double 1",
         0,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, 1.0); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"double 1, odd",
         1,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, 1.0); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"int64 -2",
         4,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int64_t{-2}); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint64 halves",
         1,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::uint64_t{0x0807060504030201}); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"uint32",
         5,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::uint32_t{0xDEADBEEF}); },
         {0xEF, 0xBE, 0xAD, 0xDE}},
        {"int16 -2", 7, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int16_t{-2}); }, {0xFE, 0xFF}},
        {"uint16",
         10,
         [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::uint16_t{0x1234}); },
         {0x34, 0x12}},
        {"int8 -1", 11, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int8_t{-1}); }, {0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(After([&](Quarvel::Bytes b) { c.store(b, c.p); }), Expect(c.p, c.bytes)) << c.what;
    }
}

TEST(Quarvel, RefusesAStoreOutsideTheArrayWithoutWriting) {
    struct Case {
        int p;
        std::function<void(Quarvel::Bytes, int)> store;
    };
    // The first three would each end at 13, one byte too far. The negative positions catch a check
    // done on unsigned sums: -1 plus a width of 2 wraps round to 1, which looks as if it fits. The
    // lowest int is written as a subtraction because 2147483648 is no int literal.
    const Case cases[] = {
        {9, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int32_t{1}); }},  // last byte past the end
        {5, [](auto b, int p) { Quarvel::MoveToBytes(b, p, 1.0); }},
        {12, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int8_t{1}); }},
        {-1, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int16_t{1}); }},
        {-2147483647 - 1, [](auto b, int p) { Quarvel::MoveToBytes(b, p, std::int64_t{1}); }},
    };
    for (const Case& c : cases) {
        Bytes b(12, 0xAA);
        EXPECT_THROW(c.store(b, c.p), ArgumentOutOfRangeException) << c.p;
        // The range must be checked before the first byte is written, or part of the store would
        // show here.
        EXPECT_EQ(b, Bytes(12, 0xAA)) << c.p;
    }
    // An empty array has no valid position, not even 0.
    Bytes none;
    try {
        Quarvel::MoveToBytes(none, 0, std::int32_t{1});
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(),
                     "MoveToBytes: a 4-byte store at position 0 does not fit in an array of 0 bytes");
    }
    // The last position that fits is fine.
    Bytes b(12, 0);
    // 8 + 4 is exactly 12, so the highest byte lands at index 11.
    Quarvel::MoveToBytes(b, 8, std::int32_t{-1});
    EXPECT_EQ(b[11], 0xFF);
}

}  // namespace
}  // namespace common
