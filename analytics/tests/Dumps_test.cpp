/*
 * Pins the exact text of the dump helpers for arrays, dictionaries, hex and bit views, and lists.
 * Most checks sit in tables that pair a finished string with the expected one, and a loop compares
 * them, so one mismatch does not hide the rest. Spaces, separators and line breaks are part of the
 * expectation and differ between the forms. Null pointers and empty containers are covered
 * separately because they print differently.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "analytics/Dumps.h"

namespace {

using common::Value;
using Ostrel::FmtHelper;
namespace Utils = Ostrel::Utils;

// A boxed object with text of its own, used to show that elements held by shared_ptr print through
// ToString and that a null pointer among them prints as blank.
class Named : public common::Boxed {
  public:
    std::string ToString() const override { return "named"; }
    std::string TypeName() const override { return "Named"; }
};

// The one-byte underlying type lets the hex case show that an enum prints as its number, 0x3, and
// not as a name.
enum class Suit : std::uint8_t { Bamboo = 3 };

TEST(Dumps, ArraysAsTheExamplesShow) {
    const std::vector<int> ints{1, 2, 3};
    const std::vector<std::string> texts{"a", "b"};
    // Rows of unequal length set this apart from the rectangular Array2D below: a jagged dump
    // prints a count for each row, a rectangular one prints both dimensions once at the top.
    const std::vector<std::vector<int>> jagged{{1, 2}, {3}};
    Ostrel::Array2D<int> square(2, 2);
    square(0, 0) = 1, square(0, 1) = 2, square(1, 0) = 3, square(1, 1) = 4;

    struct Case {
        std::string actual;
        const char* expected;
    };
    // Hex digits are upper case without padding, and a negative number shows the two's complement
    // of its element type: -1 is 0xFFFFFFFF as int but 0xFF as int8_t. A double gets the 0x prefix
    // yet keeps its decimal form. Jagged rows also change their separators, from " ;  " in decimal
    // to "; " in hex.
    const Case cases[] = {
        {Utils::AryToString(ints, false), "[3]{1, 2, 3 }"},
        {Utils::AryToString(ints, true), "[3]{0x1, 0x2, 0x3 }"},
        {Utils::AryToString(std::vector<int>{-1, 255}, true), "[2]{0xFFFFFFFF, 0xFF }"},
        {Utils::AryToString(std::vector<std::int8_t>{-1}, true), "[1]{0xFF }"},  // its own width
        {Utils::AryToString(std::vector<std::uint8_t>{171}, false), "[1]{171 }"},
        {Utils::AryToString(std::vector<bool>{true, false}, false), "[2]{True, False }"},
        {Utils::AryToString(std::vector<double>{0.5}, true), "[1]{0x0.5 }"},
        {Utils::AryToString(std::vector<Suit>{Suit::Bamboo}, true), "[1]{0x3 }"},
        {Utils::AryToString(texts, false), "[2]{ a;  b }"},
        {Utils::AryToString(texts, true), "[2]{ a;  b }"},  // texts ignore hex
        {Utils::AryToString(std::vector<Value>{1, Value(), "x"}, true), "[3]{ 1;  ;  x }"},
        {Utils::AryToString(std::vector<std::shared_ptr<Named>>{std::make_shared<Named>(), nullptr}, false),
         "[2]{ named;   }"},
        {Utils::AryToString(std::vector<int>{}, false), "[0]{ }"},
        {Utils::AryToString(static_cast<const std::vector<int>*>(nullptr), false), "{{null}}"},
        {Utils::AryToString(square, false), "[2,2]{\n  { 1, 2 },\n  { 3, 4 },\n}"},
        {Utils::AryToString(square, true), "[2,2]{\n  { 0x1, 0x2 },\n  { 0x3, 0x4 },\n}"},
        {Utils::AryToString(Ostrel::Array2D<int>(0, 3), false), "[0,3]{\n}"},
        {Utils::AryToString(static_cast<const Ostrel::Array2D<int>*>(nullptr), true), "{{null}}"},
        {Utils::AryToString(jagged, false), "[2]{\n  [2]{ 1 ;  2 },\n  [1]{ 3 },\n}"},
        {Utils::AryToString(jagged, true), "[2]{\n  [2]{0x1; 0x2},\n  [1]{0x3},\n}"},
        {Utils::AryToString(std::vector<std::vector<int>>{{}}, false), "[1]{\n  [0]{},\n}"},
        {Utils::AryToString(static_cast<const std::vector<std::vector<int>>*>(nullptr), true), "{{null}}"},
        {Utils::ToString(ints, true), "[3]{0x1, 0x2, 0x3 }"},
        {Utils::ToString(jagged, false), "[2]{\n  [2]{ 1 ;  2 },\n  [1]{ 3 },\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Dumps, DictionariesInEnumerationOrder) {
    // Pairs in a vector keep the order 2, 1, which proves that the dump follows enumeration and
    // does not sort; a std::map would hide that by sorting its keys itself.
    const std::vector<std::pair<int, std::string>> inserted{{2, "b"}, {1, "a"}};
    struct Case {
        std::string actual;
        const char* expected;
    };
    // In hex the 0x stands once before the brace, and numbers are padded to two digits at least:
    // 10 becomes 0A, while 0x1AB keeps its three. Text values stay as they are.
    const Case cases[] = {
        {Utils::DictToString(std::map<int, std::string>{{1, "a"}, {2, "b"}}, false), "[2]{1:a, 2:b}"},
        {Utils::DictToString(inserted, false), "[2]{2:b, 1:a}"},
        {Utils::DictToString(std::map<int, int>{{1, 10}}, true), "[1]0x{01:0A}"},
        {Utils::DictToString(std::map<int, int>{{-1, 0x1AB}}, true), "[1]0x{FFFFFFFF:1AB}"},
        {Utils::DictToString(std::map<int, std::string>{{1, "a"}}, true), "[1]0x{01:a}"},
        {Utils::DictToString(std::map<int, int>{}, false), "[0]{}"},
        {Utils::DictToString(std::map<int, int>{}, true), "[0]0x{}"},
        {Utils::DictToString(static_cast<const std::map<int, int>*>(nullptr), true), "{{null}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Dumps, HexAndBitDumps) {
    const std::vector<std::int32_t> ints{171, 255};
    struct Case {
        std::string actual;
        const char* expected;
    };
    // Ints are padded to four hex digits and bytes to two, so 171 reads 00AB in one and AB in the
    // other. Wider values are not cut: 0x12345 keeps five digits.
    const Case cases[] = {
        {Utils::IntsToString(ints), "\n[2]{00AB 00FF }\n"},
        {Utils::IntsToString(std::vector<std::int32_t>{-1, 0x12345}), "\n[2]{FFFFFFFF 12345 }\n"},
        {Utils::IntsToString(std::vector<std::int32_t>{}), "\n[0]{}\n"},
        {Utils::IntsToString(nullptr), "{{null}}"},
        {Utils::BytesToString(std::vector<std::uint8_t>{1, 171}), "\n[2]{01 AB }\n"},
        {Utils::BytesToString(std::vector<std::uint8_t>{}), "\n[0]{}\n"},
        {Utils::BytesToString(nullptr), "{{null}}"},
        {Utils::IntToBitString(5), "00000005(00000000000000000000000000000101)"},
        {Utils::IntToBitString(0), "00000000(00000000000000000000000000000000)"},
        {Utils::IntToBitString(-1), "FFFFFFFF(11111111111111111111111111111111)"},
        {Utils::IntToBitString(INT32_MIN), "80000000(10000000000000000000000000000000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
    // Eight hex digits, two parentheses and 32 bits make 42 characters.
    EXPECT_EQ(Utils::IntToBitString(0x7ABCDEF0).size(), 42u);
}

TEST(Dumps, ListsAndObjectArrays) {
    const std::vector<Value> ids{1, 2};
    Ostrel::ArrayList arrayList{"x", 2.5};
    // Passed as a span, which selects the one-line OBJ form with commas instead of one line per
    // element.
    const Value objects[] = {1, "x"};
    struct Case {
        std::string actual;
        const char* expected;
    };
    // The flag chooses between listing the elements and ending the header with "...", which
    // appears even when the count is 0. Without a caller's name the element type stands in angle
    // brackets: int gives Int32, Value gives Object and uint8_t gives Byte.
    const Case cases[] = {
        {FmtHelper::ToString("ids", ids), "LST=> ids, cnt = 2\n    1\n    2\n"},
        {FmtHelper::ToString("", std::vector<Value>{}), "LST=> , cnt = 0\n"},
        {FmtHelper::ToString("al", arrayList), "ARYLST=> al, cnt = 2\n    x\n    2.5\n"},
        {FmtHelper::ToString("args", std::span<const Value>(objects)), "OBJ=> args, 1, x"},
        {FmtHelper::ToString("none", std::span<const Value>{}), "OBJ=> none"},
        {FmtHelper::ToString("ids", static_cast<const std::vector<Value>*>(nullptr)), "{{null}}"},
        {FmtHelper::ToString("al", static_cast<const Ostrel::ArrayList*>(nullptr)), "{{null}}"},
        {FmtHelper::ToString("ids", std::vector<int>{1, 2}, false), "LST=> ids, cnt = 2..."},
        {FmtHelper::ToString("ids", std::vector<int>{1, 2}, true), "LST=> ids, cnt = 2\n    1\n    2\n"},
        {FmtHelper::ToString(std::vector<int>{7}, true), "LST=> <Int32>, cnt = 1\n    7\n"},
        {FmtHelper::ToString(std::vector<std::string>{}, false), "LST=> <String>, cnt = 0..."},
        {FmtHelper::ToString(std::vector<Value>{}, false), "LST=> <Object>, cnt = 0..."},
        {FmtHelper::ToString(std::vector<std::uint8_t>{}, false), "LST=> <Byte>, cnt = 0..."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
