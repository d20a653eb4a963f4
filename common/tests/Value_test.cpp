/*
 * Checks the text that a Value gives for each kind of content, and which type it holds after
 * construction. Tables cover scalars and floating-point layout; the remaining tests cover integer
 * types, equality of boxed objects and snapshots.
 */
#include "common/Value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The two texts differ, so a test can tell which of them was used.
class Handle : public common::Boxed {
  public:
    std::string ToString() const override { return "Dice (SceneObject)"; }
    std::string TypeName() const override { return "SceneObject"; }
};

TEST(ValueTextForm, ScalarsAsTheRuntimeWritesThem) {
    struct Case {
        common::Value value;
        const char* text;
    };
    // A null pointer gives the same empty text as a default Value. 'a' is held as text and not as
    // the number 97, and "text {0}" is not expanded. The two 64-bit limits need the longest
    // integer texts.
    const Case cases[] = {
        {common::Value(), ""},
        {common::Value(nullptr), ""},
        {common::Value(static_cast<const char*>(nullptr)), ""},
        {true, "True"},
        {false, "False"},
        {0, "0"},
        {-42, "-42"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {static_cast<std::uint8_t>(255), "255"},
        {static_cast<std::int8_t>(-1), "-1"},
        {'a', "a"},
        {"text {0}", "text {0}"},
        {std::string("\xe4\xb8\xad"), "\xe4\xb8\xad"},
        {common::Bytes{1, 2}, "System.Byte[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.text;
}

TEST(ValueTextForm, FloatingPointIsShortestRoundTrip) {
    struct Case {
        common::Value value;
        const char* text;
    };
    // The values sit on both sides of each switch in notation: 0.0001 and 1e-5, 1e14 and 1e15,
    // 1234567.0f and 1e7f. 16777216.0f stays fixed because it needs eight digits itself. The same
    // sum as float and as double shows that the digits follow the type held.
    const Case cases[] = {
        {1.0f, "1"},
        {0.7f, "0.7"},
        {0.7, "0.7"},
        {0.1f + 0.2f, "0.3"},  // float's own precision, not double's
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "1E-05"},
        {1e-5f, "1E-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1.5e300, "1.5E+300"},
        {1e7f, "1E+07"},
        {1234567.0f, "1234567"},
        {16777216.0f, "16777216"},
        {-0.0, "-0"},
        {0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.text;
}

TEST(ValueKinds, IntegersKeepTheirWidthAndSignedness) {
    EXPECT_TRUE(common::Value(static_cast<short>(-1)).Is<std::int16_t>());
    EXPECT_TRUE(common::Value(7u).Is<std::uint32_t>());
    // long and long long are distinct types even where both have 64 bits; both must end up as
    // std::int64_t.
    EXPECT_TRUE(common::Value(7LL).Is<std::int64_t>());
    EXPECT_TRUE(common::Value(7L).Is<std::int64_t>());
    EXPECT_TRUE(common::Value(static_cast<unsigned char>(7)).Is<std::uint8_t>());
    EXPECT_EQ(*common::Value(7).TryGet<std::int32_t>(), 7);
    // Asking for a type that is not held gives a null pointer, with no conversion and no
    // exception.
    EXPECT_EQ(common::Value(7).TryGet<std::string>(), nullptr);
}

TEST(ValueBoxed, SharedObjectAndSnapshotShowTheirTextForm) {
    auto handle = std::make_shared<Handle>();
    common::Value shared(handle);
    EXPECT_EQ(shared.ToString(), "Dice (SceneObject)");
    EXPECT_EQ(shared, common::Value(handle));  // same object
    // Equality goes by the object and not by its text: the second Handle prints the same but is
    // another object.
    EXPECT_NE(shared, common::Value(std::make_shared<Handle>()));

    const common::Value snap = common::Value::Snapshot(*handle);
    EXPECT_EQ(snap.ToString(), "Dice (SceneObject)");
    // The snapshot is an object of another class, yet still reports the type name of its source.
    EXPECT_EQ((*snap.TryGet<std::shared_ptr<const common::Boxed>>())->TypeName(), "SceneObject");

    // A null shared pointer becomes an empty value, not a box around null.
    EXPECT_TRUE(common::Value(std::shared_ptr<Handle>()).IsNil());
}

}  // namespace
