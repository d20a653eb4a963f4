/*
 * Converts JSON values into engine value types and keeps the table of component types by name. The
 * converters report bad input by throwing FormatException through ThrowField. Add fills the table,
 * and the two Find calls return pointers into it, or null when there is no match.
 */
#include <cmath>

#include "engine/ComponentRegistry.h"

namespace engine {

// ---- scene conversions of the value types --------------------------------------------------

namespace detail {

void ThrowField(const std::string& what) {
    throw common::FormatException(what);
}

const char* JsonKind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a bool";
        case nlohmann::json::value_t::string:
            return "a text";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// The range is tested as a double, because converting a value beyond float's range is undefined.
// So 1e39 is refused rather than becoming infinity.
float ReadFloat(const nlohmann::json& j) {
    if (!j.is_number()) ThrowField(std::string("expected a number, found ") + JsonKind(j));
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38) ThrowField("number out of range: " + j.dump());
    return static_cast<float>(d);
}

// Fills out with exactly n numbers, from an array by position or from an object by key. On a
// throw, the leading elements may already have been written.
void ReadFloats(const nlohmann::json& j, const char* const* names, float* out, int n) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) ThrowField("expected " + std::to_string(n) + " numbers");
        for (int i = 0; i < n; ++i) out[i] = ReadFloat(j[static_cast<std::size_t>(i)]);
        return;
    }
    if (!j.is_object())
        ThrowField(std::string("expected an array or object of numbers, found ") + JsonKind(j));
    // The right count plus every name found below rules out extra keys: for x and y, an object
    // with x, y and z fails here, and one with x and z fails on the missing y.
    if (static_cast<int>(j.size()) != n) ThrowField("expected the keys " + std::string(names[0]) + "..");
    for (int i = 0; i < n; ++i) {
        auto it = j.find(names[i]);
        if (it == j.end()) ThrowField(std::string("missing '") + names[i] + "'");
        out[i] = ReadFloat(*it);
    }
}

}  // namespace detail

Vector2 FieldConverter<Vector2>::Make(const float* v) {
    return {v[0], v[1]};
}
Vector3 FieldConverter<Vector3>::Make(const float* v) {
    return {v[0], v[1], v[2]};
}
Vector4 FieldConverter<Vector4>::Make(const float* v) {
    return {v[0], v[1], v[2], v[3]};
}
Quaternion FieldConverter<Quaternion>::Make(const float* v) {
    return {v[0], v[1], v[2], v[3]};
}
Color FieldConverter<Color>::Make(const float* v) {
    return {v[0], v[1], v[2], v[3]};
}
Rect FieldConverter<Rect>::Make(const float* v) {
    return {v[0], v[1], v[2], v[3]};
}

// Takes only the array form, and each element goes through the byte converter.
Color32 FieldConverter<Color32>::Read(const nlohmann::json& j, FieldContext& c) {
    if (!j.is_array() || j.size() != 4) detail::ThrowField("expected 4 whole numbers from 0 to 255");
    std::uint8_t v[4];
    for (std::size_t i = 0; i < 4; ++i) v[i] = FieldConverter<std::uint8_t>::Read(j[i], c);
    return {v[0], v[1], v[2], v[3]};
}

// ---- registry -----------------------------------------------------------------------------

std::unordered_map<std::string, ComponentRegistry::Entry>& ComponentRegistry::Entries() {
    // Created on first use, so components can register during static initialisation.
    static std::unordered_map<std::string, Entry> entries;
    return entries;
}

void ComponentRegistry::Add(Entry entry) {
    auto& m = Entries();
    // Copied first, since the entry that holds the name is moved in the same call. Adding a known
    // name replaces its entry.
    auto name = entry.name;
    m.insert_or_assign(std::move(name), std::move(entry));
}

// The pointer survives later additions, as unordered_map does not move its elements when it grows.
const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto& m = Entries();
    auto it = m.find(std::string(name));
    return it == m.end() ? nullptr : &it->second;
}

// Scans the whole table, so it costs more than Find. For a type registered under two names, either
// entry may come back.
const ComponentRegistry::Entry* ComponentRegistry::FindByType(std::type_index type) {
    for (auto& [name, e] : Entries())
        if (e.type == type) return &e;
    return nullptr;
}

}  // namespace engine
