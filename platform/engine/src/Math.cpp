#include <engine/ComponentRegistry.h>
#include <engine/Math.h>

#include <algorithm>
#include <numbers>

namespace engine {

namespace {
constexpr float kDeg2Rad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRad2Deg = 180.0f / std::numbers::pi_v<float>;

float NormalizeAngle(float deg) {
    float a = std::fmod(deg, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n == Vector3::zero()) return identity();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    // Z first, then X, then Y.
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

Quaternion Quaternion::Inverse(Quaternion q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n == 0) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    Quaternion an = a.normalized(), bn = b.normalized();
    float dot = std::fabs(an.x * bn.x + an.y * bn.y + an.z * bn.z + an.w * bn.w);
    return 2.0f * std::acos(std::min(dot, 1.0f)) * kRad2Deg;
}

Quaternion Quaternion::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-12f) return identity();
    return {x / n, y / n, z / n, w / n};
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rows of the rotation matrix R = Ry * Rx * Rz.
    float r02 = 2 * (q.x * q.z + q.w * q.y);
    float r10 = 2 * (q.x * q.y + q.w * q.z);
    float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float r12 = 2 * (q.y * q.z - q.w * q.x);
    float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float r20 = 2 * (q.x * q.z - q.w * q.y);
    float sx = std::clamp(-r12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {  // looking straight up or down: fold Z into Y
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    return {NormalizeAngle(ex * kRad2Deg), NormalizeAngle(ey * kRad2Deg), NormalizeAngle(ez * kRad2Deg)};
}

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u(q.x, q.y, q.z);
    Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}

Color32 Color32::FromColor(Color c) {
    auto ch = [](float f) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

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

float ReadFloat(const nlohmann::json& j) {
    if (!j.is_number()) ThrowField(std::string("expected a number, found ") + JsonKind(j));
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38) ThrowField("number out of range: " + j.dump());
    return static_cast<float>(d);
}

void ReadFloats(const nlohmann::json& j, const char* const* names, float* out, int n) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) ThrowField("expected " + std::to_string(n) + " numbers");
        for (int i = 0; i < n; ++i) out[i] = ReadFloat(j[static_cast<std::size_t>(i)]);
        return;
    }
    if (!j.is_object())
        ThrowField(std::string("expected an array or object of numbers, found ") + JsonKind(j));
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

Color32 FieldConverter<Color32>::Read(const nlohmann::json& j, FieldContext& c) {
    if (!j.is_array() || j.size() != 4) detail::ThrowField("expected 4 whole numbers from 0 to 255");
    std::uint8_t v[4];
    for (std::size_t i = 0; i < 4; ++i) v[i] = FieldConverter<std::uint8_t>::Read(j[i], c);
    return {v[0], v[1], v[2], v[3]};
}

// ---- registry -----------------------------------------------------------------------------

std::unordered_map<std::string, ComponentRegistry::Entry>& ComponentRegistry::Entries() {
    static std::unordered_map<std::string, Entry> entries;
    return entries;
}

void ComponentRegistry::Add(Entry entry) {
    auto& m = Entries();
    auto name = entry.name;
    m.insert_or_assign(std::move(name), std::move(entry));
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto& m = Entries();
    auto it = m.find(std::string(name));
    return it == m.end() ? nullptr : &it->second;
}

const ComponentRegistry::Entry* ComponentRegistry::FindByType(std::type_index type) {
    for (auto& [name, e] : Entries())
        if (e.type == type) return &e;
    return nullptr;
}

}  // namespace engine
