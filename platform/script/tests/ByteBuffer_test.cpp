/*
 * Checks the exact bytes ByteBuffer produces for each kind of number, its growth from a small
 * start, and its refusal to grow past the cap.
 */
#include "script/ByteBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/Errors.h"

namespace script {
namespace {

std::vector<std::uint8_t> Written(const ByteBuffer& b) {
    return {b.Bytes().begin(), b.Bytes().end()};
}

TEST(ByteBuffer, WritesEachValueAfterTheLastGrowingTheArrayAsNeeded) {
    ByteBuffer b(3);  // the first 4-byte write already needs a larger array
    b.WriteSByte(-1);
    b.WriteInt(258);
    b.WriteFloat(1.0f);
    b.WriteNumber(1.0);
    b.WriteLong(-2);
    b.WriteShort(-2);
    b.WriteUShort(0x1234);
    b.WriteUInt(1);
    // Low bytes come first: 258 is 0x0102 and appears as 2, 1, 0, 0. The widths 1+4+4+8+8+2+2+4
    // add up to the 33 bytes listed, with no padding between values.
    EXPECT_EQ(Written(b),
              (std::vector<std::uint8_t>{0xFF, 2,    1,    0,    0,    0,    0,    0x80, 0x3F, 0,    0,
                                         0,    0,    0,    0,    0xF0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x34, 0x12, 1,    0,    0,    0}));
    EXPECT_GE(b.Capacity(), b.Position());
}

TEST(ByteBuffer, RefusesToGrowBeyondItsCap) {
    ByteBuffer b(ByteBuffer::kMaxLength);
    for (std::size_t i = 0; i + 8 <= ByteBuffer::kMaxLength; i += 8) b.WriteLong(1);
    EXPECT_THROW(b.WriteSByte(1), common::InvalidOperationException);
    // The refused write must leave the position unchanged.
    EXPECT_EQ(b.Position(), ByteBuffer::kMaxLength);
}

}  // namespace
}  // namespace script
