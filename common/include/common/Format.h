#pragma once
// The one composite formatter: "{index[,alignment][:formatString]}" with "{{" and "}}" escapes.
// Integers take X/x (hexadecimal of the value's own width, optional minimum digits), D/d (decimal,
// optional minimum digits) and G; floats take G and R; texts, booleans and objects ignore the
// format string. A malformed format, an unsupported format string or an index beyond the arguments
// raises common::FormatException.
#include <concepts>
#include <span>
#include <string>
#include <string_view>

#include "common/Errors.h"
#include "common/Value.h"

namespace common {

void FormatTo(std::string& out, std::string_view format, std::span<const Value> args);

inline std::string Format(std::string_view format, std::span<const Value> args) {
    std::string out;
    FormatTo(out, format, args);
    return out;
}

template <class... A>
requires(std::constructible_from<Value, A>&&...) std::string Format(std::string_view format, A&&... args) {
    if constexpr (sizeof...(A) == 0) {
        return Format(format, std::span<const Value>{});
    } else {
        const Value values[] = {Value(std::forward<A>(args))...};
        return Format(format, std::span<const Value>(values));
    }
}

// One value under one format string, as a "{0:formatString}" item would show it.
void AppendFormatted(std::string& out, const Value& value, std::string_view formatString);

}  // namespace common
