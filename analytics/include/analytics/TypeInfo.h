#pragma once
// Run-time type information for the message layer: the runtime name of a type ("System.Int16",
// "Ostrel.JsonMsg.Resp_BRLaunch"), whether it is a value type or an enumeration, whether it derives
// from Packer, its `_SIZE` constant and a factory for a default instance. Classes state theirs once
// with OSTREL_TYPE; value types and enumerations get theirs from TypeOf<T>().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/Value.h"

namespace Ostrel {

class Object;
class Packer;

struct TypeInfo {
    std::string_view nameSpace;
    std::string_view name;
    bool isValueType = false;
    bool isEnum = false;
    const TypeInfo* enumUnderlying = nullptr;
    // Strictly derived: Packer itself does not count.
    bool derivesFromPacker = false;
    std::optional<int32_t> sizeConstant;
    // Absent when the class has no default constructor (or is abstract).
    std::shared_ptr<Object> (*makeDefault)() = nullptr;

    std::string FullName() const;
};

// Root of every class that the message layer makes by type or logs by its text form; a log
// argument can carry it as it is.
class Object : public common::Boxed {
  public:
    virtual const TypeInfo& GetType() const = 0;
    // Default text form: the qualified class name.
    std::string ToString() const override { return GetType().FullName(); }
    std::string TypeName() const override { return GetType().FullName(); }
};

// Names of the enumerations; specialise to give an enumeration its runtime name.
template <class E>
struct EnumName {
    static constexpr std::string_view nameSpace = "Ostrel";
    static constexpr std::string_view name = "Enum";
};

namespace detail {

template <class T>
constexpr std::string_view BuiltinName() {
    if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, char16_t>)
        return "Char";
    else if constexpr (std::is_same_v<T, int8_t>)
        return "SByte";
    else if constexpr (std::is_same_v<T, uint8_t>)
        return "Byte";
    else if constexpr (std::is_same_v<T, int16_t>)
        return "Int16";
    else if constexpr (std::is_same_v<T, uint16_t>)
        return "UInt16";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, uint32_t>)
        return "UInt32";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, uint64_t>)
        return "UInt64";
    else if constexpr (std::is_same_v<T, float>)
        return "Single";
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else
        return {};
}

inline TypeInfo SystemType(std::string_view name, bool isValueType) {
    TypeInfo t;
    t.nameSpace = "System";
    t.name = name;
    t.isValueType = isValueType;
    return t;
}

template <class T>
const TypeInfo& ClassTypeInfo(std::string_view nameSpace, std::string_view name) {
    static const TypeInfo info = [&] {
        TypeInfo t;
        t.nameSpace = nameSpace;
        t.name = name;
        t.derivesFromPacker = std::is_base_of_v<Packer, T> && !std::is_same_v<T, Packer>;
        if constexpr (requires { T::_SIZE; }) t.sizeConstant = static_cast<int32_t>(T::_SIZE);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t.makeDefault = [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
        return t;
    }();
    return info;
}

}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (requires { U::StaticType(); }) {
        return U::StaticType();
    } else if constexpr (std::is_enum_v<U>) {
        static const TypeInfo info = [] {
            TypeInfo t;
            t.nameSpace = EnumName<U>::nameSpace;
            t.name = EnumName<U>::name;
            t.isValueType = t.isEnum = true;
            t.enumUnderlying = &TypeOf<std::underlying_type_t<U>>();
            return t;
        }();
        return info;
    } else if constexpr (std::is_same_v<U, std::string>) {
        static const TypeInfo info = detail::SystemType("String", false);
        return info;
    } else {
        static_assert(!detail::BuiltinName<U>().empty(), "type has no runtime type information");
        static const TypeInfo info = detail::SystemType(detail::BuiltinName<U>(), true);
        return info;
    }
}

}  // namespace Ostrel

// States a class's runtime type once, inside the class: its namespace as the runtime names it
// ("Ostrel.JsonMsg") and its short name.
#define OSTREL_TYPE(Class, Namespace)                                     \
  public:                                                                 \
    static const ::Ostrel::TypeInfo& StaticType() {                       \
        return ::Ostrel::detail::ClassTypeInfo<Class>(Namespace, #Class); \
    }                                                                     \
    const ::Ostrel::TypeInfo& GetType() const override {                  \
        return StaticType();                                              \
    }
