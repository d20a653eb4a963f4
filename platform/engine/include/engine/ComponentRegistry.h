/*
 * Turns the Describe statement of a component class into two type-erased operations: setting
 * fields from JSON and copying them between instances. ComponentRegistry::Register runs
 * T::Describe with a SceneFieldSetter or a FieldCopier as the visitor; both inherit empty verbs
 * from FieldsOnlyVisitor, act on field entries and follow base entries into the base class. The
 * setter converts values through the FieldConverter chosen by the member's type and asks a
 * FieldContext for objects and assets, while the copier passes handles through a CopyMap.
 * Conversion errors travel up as FormatException and gain the array index and the field name on
 * the way.
 */
#pragma once
// Component classes by name, for scene and template descriptions. Each class states its
// surface once (kScriptName and Describe, see docs/engine.md); the registry reads the `field`
// entries of that statement (and of its bases) to set scene values and to copy instances.
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

// Resolves references while a description is built.
class FieldContext {
  public:
    virtual ~FieldContext() = default;
    // The object of the description that carries this id; throws FormatException when none.
    virtual SceneObject& ObjectById(const std::string& id) = 0;
    // An asset of that name which satisfies accept, from the description's bundle, the loaded
    // bundles, then the resources folder; null when none.
    virtual Handle<Object> FindAsset(const std::string& name, const std::function<bool(Object&)>& accept) = 0;
};

// Maps references into the original tree onto the copy, for Instantiate.
class CopyMap {
  public:
    virtual ~CopyMap() = default;
    // CopyFieldValue reads the result in two ways: the same pointer back means the reference is
    // kept as it is, and a different one is cast to the field's class and becomes the new
    // reference.
    virtual Object* Map(Object* original) const = 0;
};

namespace detail {
template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using type = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class MP>
struct MemberOf;
// Splits a pointer to a data member: for float Door::* Value is float and Class is Door. Class is
// the class that declares the member, which can be a base of the one being described.
template <class V, class C>
struct MemberOf<V C::*> {
    using Value = V;
    using Class = C;
};
struct AnyVisitor;
// AnyVisitor is declared but not defined here. Taking the address needs just the signature of
// Describe, whose void return type keeps its body from being instantiated; with a deduced return
// type the body would be compiled against the incomplete visitor.
template <class T>
struct HasDescribe<T, std::void_t<decltype(&T::template Describe<AnyVisitor>)>> : std::true_type {};

// The vector converter and the field setter catch common::FormatException to add their position
// and rethrow through this, so an error of another type would pass them without the index or field
// name.
[[noreturn]] void ThrowField(const std::string& what);
const char* JsonKind(const nlohmann::json& j);
float ReadFloat(const nlohmann::json& j);
void ReadFloats(const nlohmann::json& j, const char* const* names, float* out, int n);
}  // namespace detail

// Converts one JSON value to a field of type V. Throws FormatException on a mismatch.
template <class V, class = void>
struct FieldConverter {
    // The condition depends on V, so it fails when a field of an unsupported type is used, not
    // when the template is parsed. Register instantiates the setter, so such a field stops the
    // build there.
    static_assert(sizeof(V) == 0, "no scene conversion for this field type");
};

template <>
struct FieldConverter<bool> {
    // Takes JSON true and false alone; 0, 1 and the text "true" are refused rather than converted.
    static bool Read(const nlohmann::json& j, FieldContext&) {
        if (!j.is_boolean()) detail::ThrowField(std::string("expected a bool, found ") + detail::JsonKind(j));
        return j.get<bool>();
    }
};

template <class V>
struct FieldConverter<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static V Read(const nlohmann::json& j, FieldContext&) {
        // The parser stores non-negative integers as unsigned. Comparing them as uint64 keeps the
        // upper half of a 64-bit unsigned field reachable. For a uint8 field 255 passes and 256 is
        // out of range.
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<V>::max()))
                detail::ThrowField("number out of range: " + j.dump());
            return static_cast<V>(u);
        }
        // A number written with a fraction or an exponent is a float to the parser, so 3.0 is
        // refused for an integer field.
        if (!j.is_number_integer())
            detail::ThrowField(std::string("expected an integer, found ") + detail::JsonKind(j));
        auto i = j.get<std::int64_t>();
        if constexpr (std::is_signed_v<V>) {
            // Compared as int64 before narrowing: for an int8 field -128 passes, while -129 throws
            // instead of wrapping to 127.
            if (i < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
                i > static_cast<std::int64_t>(std::numeric_limits<V>::max()))
                detail::ThrowField("number out of range: " + j.dump());
        } else {
            // Without this test the cast would turn -1 into 4294967295 in a uint32 field.
            if (i < 0) detail::ThrowField("number out of range: " + j.dump());
        }
        return static_cast<V>(i);
    }
};

template <class V>
struct FieldConverter<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    // ReadFloat returns a float, so a double field holds float precision too.
    static V Read(const nlohmann::json& j, FieldContext&) { return static_cast<V>(detail::ReadFloat(j)); }
};

template <class V>
struct FieldConverter<V, std::enable_if_t<std::is_enum_v<V>>> {
    // Enums are given as numbers, not as enumerator names. The range checked is that of the
    // underlying type, so a number without a named enumerator is accepted.
    static V Read(const nlohmann::json& j, FieldContext& c) {
        return static_cast<V>(FieldConverter<std::underlying_type_t<V>>::Read(j, c));
    }
};

template <>
struct FieldConverter<std::string> {
    static std::string Read(const nlohmann::json& j, FieldContext&) {
        if (!j.is_string()) detail::ThrowField(std::string("expected a text, found ") + detail::JsonKind(j));
        return j.get<std::string>();
    }
};

// Vectors, rotations, colours and rectangles: [x, y, ...] or {"x": .., "y": ..}.
#define HALL_ENGINE_FLOAT_STRUCT(Type, N, ...)                     \
    template <>                                                    \
    struct FieldConverter<Type> {                                  \
        static Type Read(const nlohmann::json& j, FieldContext&) { \
            static const char* const names[N] = {__VA_ARGS__};     \
            float v[N];                                            \
            detail::ReadFloats(j, names, v, N);                    \
            return Make(v);                                        \
        }                                                          \
        static Type Make(const float* v);                          \
    };
// Each line makes a converter whose Read fills v in the order of the names and hands it to Make,
// which is declared here and defined out of line. N must match the number of names: a shorter list
// would leave null names at the end of the array.
HALL_ENGINE_FLOAT_STRUCT(Vector2, 2, "x", "y")
HALL_ENGINE_FLOAT_STRUCT(Vector3, 3, "x", "y", "z")
HALL_ENGINE_FLOAT_STRUCT(Vector4, 4, "x", "y", "z", "w")
HALL_ENGINE_FLOAT_STRUCT(Quaternion, 4, "x", "y", "z", "w")
HALL_ENGINE_FLOAT_STRUCT(Color, 4, "r", "g", "b", "a")
HALL_ENGINE_FLOAT_STRUCT(Rect, 4, "x", "y", "width", "height")
#undef HALL_ENGINE_FLOAT_STRUCT

template <>
struct FieldConverter<Color32> {
    static Color32 Read(const nlohmann::json& j, FieldContext& c);
};

// A value that may be absent: null leaves it empty.
template <class V>
struct FieldConverter<std::optional<V>> {
    static std::optional<V> Read(const nlohmann::json& j, FieldContext& c) {
        // Tested before V's converter sees the value, so an optional reference given as null
        // becomes an empty optional, not an optional holding an empty handle. A field left out of
        // the JSON never gets here and keeps its default.
        if (j.is_null()) return std::nullopt;
        return FieldConverter<V>::Read(j, c);
    }
};

template <class V>
struct FieldConverter<std::vector<V>> {
    static std::vector<V> Read(const nlohmann::json& j, FieldContext& c) {
        if (!j.is_array()) detail::ThrowField(std::string("expected an array, found ") + detail::JsonKind(j));
        std::vector<V> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Caught per element so that the index is added. Nested arrays add one index per
            // level, outermost first: a bad value at j[2][0] is reported with [2] before [0].
            try {
                out.push_back(FieldConverter<V>::Read(j[i], c));
            } catch (const common::FormatException& e) {
                detail::ThrowField("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        return out;
    }
};

// References: null, {"ref": "<object id>"} for scene objects and components, {"asset": "<name>"}
// for assets.
template <class T>
struct FieldConverter<Handle<T>> {
    static Handle<T> Read(const nlohmann::json& j, FieldContext& c) {
        if (j.is_null()) return {};
        if constexpr (std::is_base_of_v<Component, T> || std::is_same_v<T, SceneObject>) {
            // The size test refuses extra keys, so a misspelt or additional entry beside ref is an
            // error and not silently ignored.
            if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string() || j.size() != 1)
                detail::ThrowField("expected {\"ref\": \"<object id>\"} or null");
            const std::string id = j["ref"].get<std::string>();
            SceneObject& go = c.ObjectById(id);
            if constexpr (std::is_same_v<T, SceneObject>) {
                return Handle<SceneObject>(&go);
            } else {
                // The id names a scene object, not a component, so the field's class picks the
                // component on it. The component must therefore already be on the object when the
                // reference is read.
                Handle<T> h = go.GetComponent<T>();
                if (!h) detail::ThrowField("object '" + id + "' has no component of the field's class");
                return h;
            }
        } else {
            if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string() || j.size() != 1)
                detail::ThrowField("expected {\"asset\": \"<name>\"} or null");
            const std::string name = j["asset"].get<std::string>();
            // The class test goes into the search, so an asset of the same name but another class
            // is not accepted. For a Sprite field, a TextAsset called icon is passed over.
            Handle<Object> h = c.FindAsset(name, [](Object& o) { return dynamic_cast<T*>(&o) != nullptr; });
            if (!h) detail::ThrowField("no asset named '" + name + "' of the field's class");
            return HandleCast<T>(h);
        }
    }
};

// The verbs of a class statement that only concern scripts; field visitors ignore them.
struct FieldsOnlyVisitor {
    // These verbs must exist although they do nothing: Describe is compiled against the visitor,
    // so a verb missing here breaks the build of registered classes that use it. The parameter
    // packs let one entry name several members, such as a getter and a setter.
    template <auto... M>
    void method(const char*) {}
    template <auto... M>
    void staticMethod(const char*) {}
    template <auto M>
    void staticField(const char*) {}
    template <auto... M>
    void property(const char*) {}
    template <auto... M>
    void staticProperty(const char*) {}
    template <class... A>
    void constructor() {}
};

// Reads `field` entries of a class statement from a JSON object of field values.
template <class T>
class SceneFieldSetter : public FieldsOnlyVisitor {
  public:
    // Keeps references to all four arguments, so they must outlive the setter; it is meant to live
    // for one Describe call.
    SceneFieldSetter(T& target, const nlohmann::json& values, FieldContext& context,
                     std::set<std::string>& used)
        : target_(target), values_(values), context_(context), used_(used) {}

    template <class B>
    void base() {
        // A base without a Describe is skipped. Otherwise a setter for B works on the same object,
        // values and used set, so inherited fields are set and counted like the class's own.
        if constexpr (detail::HasDescribe<B>::value) {
            SceneFieldSetter<B> sub(static_cast<B&>(target_), values_, context_, used_);
            B::Describe(sub);
        }
    }
    template <auto member>
    void field(const char* name) {
        using V = typename detail::MemberOf<decltype(member)>::Value;
        using C = typename detail::MemberOf<decltype(member)>::Class;
        // A field missing from the JSON is no error: the member keeps the value it was constructed
        // with.
        auto it = values_.find(name);
        if (it == values_.end()) return;
        used_.insert(name);
        try {
            // Goes through C because the member may be declared in a base of T. The conversion
            // finishes before the assignment, so a value that fails to convert leaves this member
            // unchanged.
            static_cast<C&>(target_).*member = FieldConverter<V>::Read(*it, context_);
        } catch (const common::FormatException& e) {
            detail::ThrowField(std::string("field '") + name + "': " + e.what());
        }
    }

  private:
    T& target_;
    const nlohmann::json& values_;
    FieldContext& context_;
    std::set<std::string>& used_;
};

template <class V>
V CopyFieldValue(const V& v, const CopyMap& map) {
    if constexpr (detail::IsHandle<V>::value) {
        using E = typename detail::IsHandle<V>::type;
        E* p = v.Get();
        // An empty handle has nothing to map and is copied as it is.
        if (!p) return v;
        Object* mapped = map.Map(p);
        // With a reference from a parent to its child, the copy gets the child's copy if the map
        // knows one; an unchanged pointer keeps the original handle. The cast back to E gives null
        // if the mapped object is of another class.
        return mapped == p ? v : V(dynamic_cast<E*>(mapped));
    } else if constexpr (detail::IsVector<V>::value) {
        // Built element by element, since copying the vector whole would leave its handles
        // pointing into the original tree. Order and length are kept, empty handles included.
        V out;
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(CopyFieldValue(e, map));
        return out;
    } else {
        return v;
    }
}

// Copies `field` entries from one instance to another, remapping references into the copy.
template <class T>
class FieldCopier : public FieldsOnlyVisitor {
  public:
    FieldCopier(const T& from, T& to, const CopyMap& map) : from_(from), to_(to), map_(map) {}

    template <class B>
    void base() {
        if constexpr (detail::HasDescribe<B>::value) {
            FieldCopier<B> sub(static_cast<const B&>(from_), static_cast<B&>(to_), map_);
            B::Describe(sub);
        }
    }
    template <auto member>
    void field(const char*) {
        using C = typename detail::MemberOf<decltype(member)>::Class;
        // Unlike the setter, this overwrites the member in every case, defaults included. State of
        // the class that has no field entry is not carried over.
        static_cast<C&>(to_).*member = CopyFieldValue(static_cast<const C&>(from_).*member, map_);
    }

  private:
    const T& from_;
    T& to_;
    const CopyMap& map_;
};

// Where the scene editor lists a component class in its component menu: the menu path and the
// position within its group. A class states it as `static constexpr EditorMenuItem kEditorMenu`.
struct EditorMenuItem {
    const char* path = nullptr;
    int order = 0;
};

class ComponentRegistry {
  public:
    struct Entry {
        std::string name;
        // The functions below cast Component& to the registered class without a check, so they may
        // be given just components of this type.
        std::type_index type;
        std::function<std::unique_ptr<Component>()> make;
        // Sets fields by name; throws FormatException naming the first bad or unknown field.
        std::function<void(Component&, const nlohmann::json&, FieldContext&)> setFields;
        std::function<void(const Component&, Component&, const CopyMap&)> copyFields;
        std::optional<EditorMenuItem> editorMenu = std::nullopt;
    };

    // Registers T under its kScriptName (or the name given). Registering again replaces.
    template <class T>
    static void Register(std::string name = T::kScriptName) {
        // The casts in the lambdas below rely on T being a Component. Transform is refused at
        // compile time and cannot be registered this way.
        static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
        Entry e{std::move(name), std::type_index(typeid(T)),
                []() -> std::unique_ptr<Component> { return detail::MakeComponent<T>(); },
                [](Component& c, const nlohmann::json& values, FieldContext& ctx) {
                    // Shared by the setters of T and its bases, so the check for unknown names
                    // runs once over the whole class chain.
                    std::set<std::string> used;
                    SceneFieldSetter<T> setter(static_cast<T&>(c), values, ctx, used);
                    T::Describe(setter);
                    // Runs after Describe, when the names are known. By then the recognised fields
                    // have been written, so a throw here leaves the component with those values
                    // already set.
                    for (auto it = values.begin(); it != values.end(); ++it)
                        if (!used.count(it.key())) detail::ThrowField("unknown field '" + it.key() + "'");
                },
                [](const Component& from, Component& to, const CopyMap& map) {
                    FieldCopier<T> copier(static_cast<const T&>(from), static_cast<T&>(to), map);
                    T::Describe(copier);
                }};
        // Set separately because the initialiser above stops at copyFields and leaves the menu
        // entry empty.
        e.editorMenu = EditorMenuOf<T>();
        Add(std::move(e));
    }
    static const Entry* Find(std::string_view name);
    static const Entry* FindByType(std::type_index type);
    static void Add(Entry entry);

  private:
    template <class T>
    static std::optional<EditorMenuItem> EditorMenuOf() {
        // Decided at compile time: a class without an accessible kEditorMenu gets no menu entry
        // instead of a build error. The constant may also be inherited, in which case a derived
        // class has its base's path and order unless it states its own.
        if constexpr (requires { EditorMenuItem{T::kEditorMenu}; }) {
            return T::kEditorMenu;
        } else {
            return std::nullopt;
        }
    }
    static std::unordered_map<std::string, Entry>& Entries();
};

}  // namespace engine
