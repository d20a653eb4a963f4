#pragma once
// Debug text dumps of collections and integers. The texts are for people; nothing parses them.
// A missing array (a null pointer) gives the null text "{{null}}", kept with its four braces.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "analytics/Array2D.h"
#include "analytics/TypeInfo.h"
#include "common/Value.h"

namespace Ostrel {

// An untyped array list: its dump has its own head.
struct ArrayList : std::vector<common::Value> {
    using std::vector<common::Value>::vector;
};

namespace dump {

inline constexpr std::string_view kNullText = "{{null}}";
inline constexpr std::string_view kNewLine = "\n";

// Texts and objects are listed as " {0}" with "; " between; numbers, booleans, enumerations and plain
// structures by value.
template <class T>
inline constexpr bool IsReferenceElement =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<T, common::Value> || std::is_pointer_v<T> || std::is_polymorphic_v<T>;
template <class T>
inline constexpr bool IsReferenceElement<std::shared_ptr<T>> = true;

template <class T>
common::Value ToValue(const T& v) {
    if constexpr (std::is_enum_v<T>)
        return common::Value(static_cast<std::underlying_type_t<T>>(v));
    else
        return common::Value(v);
}

// The element text: numbers in decimal, texts as they are, a missing element as empty text.
void AppendElement(std::string& out, const common::Value& v);
// "0x{0:X}" for integers; other values show "0x" and their element text.
void AppendHexElement(std::string& out, const common::Value& v);
// "{0:X2}" for integers; other values show their element text.
void AppendHex2(std::string& out, const common::Value& v);
void AppendCount(std::string& out, std::size_t n);

// The short type name between the angle brackets of a generic list dump: the runtime name that the
// message layer gives the type ("Int32", "String", "OstrelReq"), "Object" for a value of any type.
template <class T>
std::string ShortTypeName() {
    if constexpr (std::is_same_v<T, common::Value>)
        return "Object";
    else if constexpr (requires { typename T::element_type; })
        return ShortTypeName<typename T::element_type>();
    else
        return std::string(TypeOf<T>().name);
}

// "{head}{name}, cnt = {count}"
void AppendListHead(std::string& out, std::string_view head, std::string_view name, std::size_t count);
// The head, then a line break and four spaces before each item, and a closing line break.
std::string ListDump(std::string_view head, std::string_view name, std::span<const common::Value> items);

}  // namespace dump

class FmtHelper {
  public:
    FmtHelper() = default;

    // "LST=> {name}, cnt = {n}" and one line per item.
    static std::string ToString(std::string_view name, const std::vector<common::Value>& items);
    // "ARYLST=> {name}, cnt = {n}" and one line per item.
    static std::string ToString(std::string_view name, const ArrayList& items);
    // "OBJ=> {name}" and ", {item}" per element, on one line.
    static std::string ToString(std::string_view name, std::span<const common::Value> list);
    // A missing list gives the null text.
    static std::string ToString(std::string_view name, const std::vector<common::Value>* items);
    static std::string ToString(std::string_view name, const ArrayList* items);

    // The list head, then "..." when prtItems is false, else one line per item of a copy of the list.
    template <class T>
    static std::string ToString(std::string_view name, const std::vector<T>& items, bool prtItems) {
        if (!prtItems) {
            std::string out;
            dump::AppendListHead(out, "LST=> ", name, items.size());
            return out + "...";
        }
        std::vector<common::Value> copy;
        copy.reserve(items.size());
        for (const auto& item : items) copy.push_back(dump::ToValue(item));
        return dump::ListDump("LST=> ", name, copy);
    }
    // As above, named "<{0}>" after the element type's short name.
    template <class T>
    static std::string ToString(const std::vector<T>& items, bool prtItems) {
        return ToString("<" + dump::ShortTypeName<T>() + ">", items, prtItems);
    }
};

namespace Utils {

// "[n]{" then the elements, " }" at the end.
template <class T>
std::string AryToString(const std::vector<T>& ary, bool hex) {
    std::string out = "[";
    dump::AppendCount(out, ary.size());
    out += "]{";
    bool first = true;
    for (const auto& element : ary) {
        const common::Value v = dump::ToValue(element);
        if constexpr (dump::IsReferenceElement<T>) {
            if (!first) out += "; ";
            out += ' ';
            dump::AppendElement(out, v);
        } else {
            if (!first) out += ", ";
            if (hex)
                dump::AppendHexElement(out, v);
            else
                dump::AppendElement(out, v);
        }
        first = false;
    }
    out += " }";
    return out;
}

// "[R,C]{", one "  { a, b }," line per row, then "}" on its own line.
template <class T>
std::string AryToString(const Array2D<T>& ary, bool hex) {
    std::string out = "[";
    dump::AppendCount(out, ary.Rows());
    out += ',';
    dump::AppendCount(out, ary.Columns());
    out += "]{";
    for (std::size_t i = 0; i < ary.Rows(); ++i) {
        out += dump::kNewLine;
        out += "  {";
        for (std::size_t j = 0; j < ary.Columns(); ++j) {
            out += j == 0 ? " " : ", ";
            const common::Value v = dump::ToValue(ary(i, j));
            if (hex)
                dump::AppendHexElement(out, v);
            else
                dump::AppendElement(out, v);
        }
        out += " },";
    }
    out += dump::kNewLine;
    out += '}';
    return out;
}

// "[rows]{", one "  [len]{ a ;  b }," line per row, then "}" on its own line. Rows are values here,
// so a row is never missing.
template <class T>
std::string AryToString(const std::vector<std::vector<T>>& ary, bool hex) {
    std::string out = "[";
    dump::AppendCount(out, ary.size());
    out += "]{";
    for (const auto& row : ary) {
        out += dump::kNewLine;
        out += "  [";
        dump::AppendCount(out, row.size());
        out += "]{";
        bool first = true;
        for (const auto& element : row) {
            if (!first) out += "; ";
            first = false;
            const common::Value v = dump::ToValue(element);
            if (hex) {
                dump::AppendHexElement(out, v);
            } else {
                out += ' ';
                dump::AppendElement(out, v);
                out += ' ';
            }
        }
        out += "},";
    }
    out += dump::kNewLine;
    out += '}';
    return out;
}

template <class A>
std::string AryToString(const A* ary, bool hex) {
    return ary == nullptr ? std::string(dump::kNullText) : AryToString(*ary, hex);
}

// "[n]" ("[n]0x" in hex), then "{key:value, ...}" in the dictionary's enumeration order. Takes any
// map-like range of key/value pairs.
template <class Map>
requires requires(const Map& m) {
    m.begin()->first;
    m.begin()->second;
    m.size();
}
std::string DictToString(const Map& dict, bool hex) {
    std::string out = "[";
    dump::AppendCount(out, dict.size());
    out += hex ? "]0x{" : "]{";
    for (const auto& [key, value] : dict) {
        if (hex) {
            dump::AppendHex2(out, dump::ToValue(key));
            out += ':';
            dump::AppendHex2(out, dump::ToValue(value));
        } else {
            dump::AppendElement(out, dump::ToValue(key));
            out += ':';
            dump::AppendElement(out, dump::ToValue(value));
        }
        out += ", ";
    }
    if (dict.size() > 0) out.resize(out.size() - 2);
    out += '}';
    return out;
}

template <class Map>
std::string DictToString(const Map* dict, bool hex) {
    return dict == nullptr ? std::string(dump::kNullText) : DictToString(*dict, hex);
}

// Line break, "[n]{", "XXXX " per element (at least four digits), "}", line break.
std::string IntsToString(std::span<const std::int32_t> ints);
std::string IntsToString(const std::vector<std::int32_t>* ints);
// Line break, "[n]{", "XX " per byte, "}", line break.
std::string BytesToString(std::span<const std::uint8_t> bytes);
std::string BytesToString(const std::vector<std::uint8_t>* bytes);
// "XXXXXXXX(" then the 32 bits, most significant first, then ")".
std::string IntToBitString(std::int32_t intval);

// Forwarders to the array dumps.
template <class T>
std::string ToString(const std::vector<T>& ary, bool hex) {
    return AryToString(ary, hex);
}
template <class T>
std::string ToString(const std::vector<T>* ary, bool hex) {
    return AryToString(ary, hex);
}

}  // namespace Utils
}  // namespace Ostrel
