/*
 * Implements rotations as quaternions, their conversion to and from angles in degrees, and the
 * conversion of float colours to bytes. Angles become radians just around the trigonometric calls.
 * Euler and eulerAngles must agree on the order of the axes: a change to one needs the matching
 * change to the other.
 */
#include <algorithm>
#include <numbers>

#include "engine/Math.h"

namespace engine {

namespace {
constexpr float kDeg2Rad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRad2Deg = 180.0f / std::numbers::pi_v<float>;

// Brings an angle into the range from 0 up to but not including 360: -90 becomes 270.
float NormalizeAngle(float deg) {
    float a = std::fmod(deg, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which has to become 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // An axis without a direction yields no rotation.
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
    // Dividing by the squared length makes this the inverse for quaternions that are not of unit
    // length too.
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n == 0) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    Quaternion an = a.normalized(), bn = b.normalized();
    // q and -q are the same rotation, so the sign is dropped; the result lies between 0 and 180.
    float dot = std::fabs(an.x * bn.x + an.y * bn.y + an.z * bn.z + an.w * bn.w);
    // Rounding can push the dot product of equal rotations just above 1, where acos gives NaN.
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
        // Here Y and Z turn about the same line, so just their combination is known.
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    return {NormalizeAngle(ex * kRad2Deg), NormalizeAngle(ey * kRad2Deg), NormalizeAngle(ez * kRad2Deg)};
}

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v with two cross products instead of two quaternion products; q must have unit length.
Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u(q.x, q.y, q.z);
    Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}

Color32 Color32::FromColor(Color c) {
    auto ch = [](float f) {
        // Clamps before scaling, then rounds: 0.5 gives 127.5 and so 128, and 1.7 gives 255.
        return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace engine
