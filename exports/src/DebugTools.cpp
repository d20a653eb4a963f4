/*
 * Describes a dynamic value for a debug display: the type name comes from the alternative its
 * variant holds, and GetValueInfo joins that name to the value's text.
 */
#include "exports/DebugTools.h"

#include <type_traits>
#include <variant>

namespace exports {

std::string LuaDebugTool::GetTypeName(const common::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // The order of the tests matters. The named types come first because the last two
            // branches judge by size and sign alone: a bool would pass as a one-byte integer and a
            // float as Int32. What remains gets its name from its width, so a 4-byte signed value
            // is Int32 and an 8-byte unsigned one UInt64.
            if constexpr (std::is_same_v<V, std::monostate>)
                return "nil";
            else if constexpr (std::is_same_v<V, bool>)
                return "Boolean";
            else if constexpr (std::is_same_v<V, std::string>)
                return "String";
            else if constexpr (std::is_same_v<V, float>)
                return "Single";
            else if constexpr (std::is_same_v<V, double>)
                return "Double";
            else if constexpr (std::is_same_v<V, std::shared_ptr<const common::Bytes>>)
                return "Byte[]";
            else if constexpr (std::is_same_v<V, std::shared_ptr<const common::Boxed>>)
                return v->TypeName();
            else if constexpr (sizeof(V) == 1)
                return std::is_signed_v<V> ? "SByte" : "Byte";
            else
                return (std::is_signed_v<V> ? "Int" : "UInt") + std::to_string(sizeof(V) * 8);
        },
        value.storage());
}

LuaValueInfo LuaDebugTool::GetValueInfo(const std::string& name, const common::Value& value) {
    const bool boxed = value.Is<std::shared_ptr<const common::Boxed>>();
    // The last member is false just for boxed objects; nil counts as unboxed.
    return LuaValueInfo{name, GetTypeName(value), value.IsNil() ? "nil" : value.ToString(), !boxed};
}

}  // namespace exports
