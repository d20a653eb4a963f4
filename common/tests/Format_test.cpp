/*
 * Checks the formatter against tables: format strings with their arguments and expected text, then
 * strings that must raise FormatException. A last test compares the ways of passing arguments and
 * checks that FormatTo appends. The cases rest on the C++ type of each argument, since that type
 * decides the width of hexadecimal output.
 */
#include "common/Format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using common::Format;
using common::Value;

TEST(Format, ItemsAlignmentAndHex) {
    struct Case {
        const char* format;
        std::vector<Value> args;
        const char* expected;
    };
    // Argument text is written as it is and not scanned again, so "a {0} } {" comes through whole.
    // -1 is an int and gives eight hexadecimal digits, while -1LL gives sixteen.
    const Case cases[] = {
        {"Text{0}", {"x"}, "Textx"},
        {"no items", {}, "no items"},
        {"", {1}, ""},
        {"{0}{0}{1}", {1, "b"}, "11b"},
        {"{{0}} {{{0}}}", {5}, "{0} {5}"},
        {"{{null}}", {}, "{null}"},
        {"Ostrel|{0}", {"a {0} } {"}, "Ostrel|a {0} } {"},
        {"{0,3}.{1,3}", {10, 0}, " 10.  0"},
        {"[{0,-4}]", {"ab"}, "[ab  ]"},
        {"[{0,2}]", {"long"}, "[long]"},
        {"[{0 , 4 :X2}]", {10}, "[  0A]"},
        {"[{0,3}]", {"\xe4\xb8\xad"}, "[  \xe4\xb8\xad]"},         // one code unit
        {"[{0,3}]", {"\xf0\x9f\x98\x80"}, "[ \xf0\x9f\x98\x80]"},  // two code units
        {"0x{0:X}", {255}, "0xFF"},
        {"{0:x}", {255}, "ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {static_cast<std::int8_t>(-1)}, "FF"},
        {"{0:X}", {static_cast<std::int16_t>(-2)}, "FFFE"},
        {"{0:X}", {-1LL}, "FFFFFFFFFFFFFFFF"},
        {"{0:X2}", {static_cast<std::uint8_t>(1)}, "01"},
        {"{0:X2}", {0x1AB}, "1AB"},
        {"{0:X4}", {171}, "00AB"},
        {"{0:X8}", {5}, "00000005"},
        {"{0:X0}", {0}, "0"},
        {"{0:D5}", {-42}, "-00042"},
        {"{0:D}", {42u}, "42"},
        {"{0:G}", {7}, "7"},
        {"{0:X4}", {"text"}, "text"},  // texts ignore the format string
        {"{0:X}", {true}, "True"},
        {"{0:R}", {0.7}, "0.7"},
        {"{0}", {Value()}, ""},
        {"loadScene progress:{0}", {1.0f}, "loadScene progress:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

// Each string gets the single argument 1. "{1}" is well formed and fails only on its index, while
// "{9999999}" already passes the parser's limit for an index.
TEST(Format, MalformedFormatsRaiseFormatException) {
    const char* bad[] = {"{",     "}",      "a}b",  "{0",  "{x}",   "{-1}",    "{0,}",
                         "{0,-}", "{0:X{}", "{ 0}", "{1}", "{0:Q}", "{0:X1a}", "{9999999}"};
    for (const char* f : bad) {
        EXPECT_THROW(Format(f, 1), common::FormatException) << f;
    }
    // A floating-point argument refuses "X" and "F2", though "X" suits an integer.
    EXPECT_THROW(Format("{0:X}", 1.5), common::FormatException);
    EXPECT_THROW(Format("{0:F2}", 1.5), common::FormatException);
    // Without arguments even index 0 is out of range.
    EXPECT_THROW(Format("{0}"), common::FormatException);
}

TEST(Format, VariadicAndSpanFormsAgree) {
    const std::vector<Value> args{"a", 2, 3.5};
    EXPECT_EQ(Format("{0}{1}{2}", args), Format("{0}{1}{2}", "a", 2, 3.5));
    // The text already there must survive.
    std::string out = "pre:";
    common::FormatTo(out, "{0}", args);
    EXPECT_EQ(out, "pre:a");
}

}  // namespace
