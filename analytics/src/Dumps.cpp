/*
 * Turns value lists, number arrays and single integers into readable text. The FmtHelper overloads
 * for vectors and ArrayList share ListDump, which writes a head with a count and then one item per
 * line, while the span overload puts name and elements on one line without a count. IntsToString
 * and BytesToString share HexArray and differ in the element format. The pointer overloads turn
 * null into kNullText and hand everything else to their counterparts.
 */
#include "analytics/Dumps.h"

#include "common/Format.h"

namespace Ostrel {
namespace dump {
namespace {

bool IsIntegral(const common::Value& v) {
    return std::visit(
        [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The standard trait counts bool as integral, so it is excluded by name and printed
            // through its own AppendTo instead of as hex.
            return std::is_integral_v<T> && !std::is_same_v<T, bool>;
        },
        v.storage());
}

// Line break, "[n]{", each element by its format, "}", line break.
template <class T>
std::string HexArray(std::span<const T> values, std::string_view formatString) {
    std::string out(kNewLine);
    out += '[';
    AppendCount(out, values.size());
    out += "]{";
    for (const T v : values) {
        common::AppendFormatted(out, common::Value(v), formatString);
        // The space follows the last element too, so two elements a and b come out as "[2]{a b }".
        out += ' ';
    }
    out += '}';
    out += kNewLine;
    return out;
}

}  // namespace

void AppendElement(std::string& out, const common::Value& v) {
    v.AppendTo(out);
}

// The prefix goes out before the kind of value is looked at, so a non-integral value also gets 0x
// in front of its plain text.
void AppendHexElement(std::string& out, const common::Value& v) {
    out += "0x";
    if (IsIntegral(v))
        common::AppendFormatted(out, v, "X");
    else
        v.AppendTo(out);
}

void AppendHex2(std::string& out, const common::Value& v) {
    if (IsIntegral(v))
        common::AppendFormatted(out, v, "X2");
    else
        v.AppendTo(out);
}

void AppendCount(std::string& out, std::size_t n) {
    out += std::to_string(n);
}

void AppendListHead(std::string& out, std::string_view head, std::string_view name, std::size_t count) {
    out += head;
    out += name;
    out += ", cnt = ";
    AppendCount(out, count);
}

// Items 7 and 8 under the name ids and the head "LST=> " give "LST=> ids, cnt = 2", then a line
// for each item indented by four spaces, and a closing line break. An empty list gives the head
// with a count of 0 and the line break.
std::string ListDump(std::string_view head, std::string_view name, std::span<const common::Value> items) {
    std::string out;
    AppendListHead(out, head, name, items.size());
    for (const auto& item : items) {
        out += kNewLine;
        out += "    ";
        item.AppendTo(out);
    }
    out += kNewLine;
    return out;
}

}  // namespace dump

std::string FmtHelper::ToString(std::string_view name, const std::vector<common::Value>& items) {
    return dump::ListDump("LST=> ", name, items);
}

std::string FmtHelper::ToString(std::string_view name, const ArrayList& items) {
    return dump::ListDump("ARYLST=> ", name, items);
}

std::string FmtHelper::ToString(std::string_view name, std::span<const common::Value> list) {
    std::string out = "OBJ=> ";
    out += name;
    for (const auto& element : list) {
        out += ", ";
        element.AppendTo(out);
    }
    return out;
}

std::string FmtHelper::ToString(std::string_view name, const std::vector<common::Value>* items) {
    // Null stays distinct from an empty list, which still gets its name and a count of 0.
    return items == nullptr ? std::string(dump::kNullText) : ToString(name, *items);
}

std::string FmtHelper::ToString(std::string_view name, const ArrayList* items) {
    return items == nullptr ? std::string(dump::kNullText) : ToString(name, *items);
}

namespace Utils {

std::string IntsToString(std::span<const std::int32_t> ints) {
    return dump::HexArray(ints, "X4");
}

std::string IntsToString(const std::vector<std::int32_t>* ints) {
    return ints == nullptr ? std::string(dump::kNullText) : IntsToString(*ints);
}

std::string BytesToString(std::span<const std::uint8_t> bytes) {
    return dump::HexArray(bytes, "X2");
}

std::string BytesToString(const std::vector<std::uint8_t>* bytes) {
    return bytes == nullptr ? std::string(dump::kNullText) : BytesToString(*bytes);
}

// The bits run from 31 down to 0 at a fixed width of 32, so 5 gives 29 zeros and then 101, and -1
// gives 32 ones.
std::string IntToBitString(std::int32_t intval) {
    std::string out = common::Format("{0:X8}(", intval);
    const auto bits = static_cast<std::uint32_t>(intval);
    for (int i = 31; i >= 0; --i) out += ((bits >> i) & 1u) != 0 ? '1' : '0';
    out += ')';
    return out;
}

}  // namespace Utils
}  // namespace Ostrel
