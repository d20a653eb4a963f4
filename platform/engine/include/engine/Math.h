/*
 * Supplies plain float and byte structs that are passed and returned by value, with most
 * arithmetic inline; the trigonometric quaternion work and the float-to-byte colour conversion are
 * only declared here. Operations return new values and share no state, so no order of calls is
 * needed. Equality operators compare stored components exactly, with tolerance left to
 * Vector3::Approximately. Each struct also has a script name and a Describe template that passes
 * its member pointers to a descriptor D. What Describe leaves out, such as the operators, is not
 * offered to D.
 */
#pragma once
// Small value types of the engine: vectors, rotations, colours and rectangles. Angles are in
// degrees at every interface, as scenes and scripts give them.
#include <cmath>
#include <cstdint>

namespace engine {

struct Vector2 {
    static constexpr const char* kScriptName = "Engine.Vector2";
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    // Scaling takes the float on the right only; Vector3 also has the mirrored overload, so 2.0f *
    // v compiles there but not for this type.
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    // The divisor is not checked: with IEEE floats a zero s gives infinite or NaN components, so
    // callers must rule it out.
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
    // Not constexpr like its neighbours, because std::sqrt is not usable in constant expressions
    // before C++26.
    float magnitude() const { return std::sqrt(x * x + y * y); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // Per component; with a tie the second operand's component is taken.
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        // The result can mix both operands: Min of (1, 5) and (3, 2) is (1, 2), which is neither
        // input. That suits growing a bounding box corner by corner.
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }

    // Names given here are the script-side contract, so renaming a C++ member need not change
    // them. The magnitude is passed with a getter alone, while x and y go in as fields.
    template <class D>
    static void Describe(D& d) {
        d.template field<&Vector2::x>("x");
        d.template field<&Vector2::y>("y");
        d.template property<&Vector2::magnitude>("magnitude");
        d.template constructor<float, float>();
    }
};

struct Vector3 {
    static constexpr const char* kScriptName = "Engine.Vector3";
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    // Forwards to the vector-first overload so that both operand orders give the same result.
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a * s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Operand order matters: right() cross up() gives (0, 0, 1), which is forward(), and swapping
    // them gives its negative. Parallel or zero vectors give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
    // Skips the square root, which is enough for comparing lengths; compare against the squared
    // limit, for example 25 for a length of 5.
    float sqrMagnitude() const { return Dot(*this, *this); }
    // Equal within rounding: the squared distance is below 1e-10.
    static constexpr bool Approximately(Vector3 a, Vector3 b) { return Dot(a - b, a - b) < 1e-5f * 1e-5f; }
    // The result is not always of unit length: at a length of 1e-5 or less it is the zero vector,
    // which avoids dividing by zero. A NaN length also fails the test and yields zero. Otherwise
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Vector3::x>("x");
        d.template field<&Vector3::y>("y");
        d.template field<&Vector3::z>("z");
        d.template property<&Vector3::magnitude>("magnitude");
        d.template property<&Vector3::normalized>("normalized");
        d.template staticMethod<&Vector3::Dot>("Dot");
        d.template staticMethod<&Vector3::Cross>("Cross");
        d.template staticMethod<&Vector3::Distance>("Distance");
        d.template staticMethod<&Vector3::Scale>("Scale");
        // These constants are functions in C++ but are registered as static properties, unlike Dot
        // or Cross, which are registered as methods.
        d.template staticProperty<&Vector3::zero>("zero");
        d.template staticProperty<&Vector3::one>("one");
        d.template staticProperty<&Vector3::up>("up");
        d.template staticProperty<&Vector3::forward>("forward");
        d.template staticProperty<&Vector3::right>("right");
        d.template constructor<float, float, float>();
    }
};

// Carries four values with exact equality and no arithmetic of its own.
struct Vector4 {
    static constexpr const char* kScriptName = "Engine.Vector4";
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Vector4::x>("x");
        d.template field<&Vector4::y>("y");
        d.template field<&Vector4::z>("z");
        d.template field<&Vector4::w>("w");
        d.template constructor<float, float, float, float>();
    }
};

// A rotation. Euler angles apply about Z, then X, then Y, the order that scenes are authored in.
struct Quaternion {
    static constexpr const char* kScriptName = "Engine.Quaternion";
    // w starts at 1 so that a default-constructed value is the identity rotation; four zeros would
    // not represent any rotation.
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    // Stores the components as given, without normalising them. These are not angles: a quarter
    // turn about Z is roughly (0, 0, 0.7071, 0.7071).
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // The parameters come in x, y, z order, which differs from the order in which the turns are
    // applied.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion Inverse(Quaternion q);
    static float Angle(Quaternion a, Quaternion b);
    // Euler angles in [0, 360) that Euler() maps back to this rotation.
    Vector3 eulerAngles() const;
    Quaternion normalized() const;

    friend Quaternion operator*(Quaternion a, Quaternion b);
    friend Vector3 operator*(Quaternion q, Vector3 v);
    // Compares components, not rotations: q and -q describe the same rotation, yet (0, 0, 0, 1)
    // and (0, 0, 0, -1) are unequal here.
    friend constexpr bool operator==(Quaternion a, Quaternion b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Quaternion::x>("x");
        d.template field<&Quaternion::y>("y");
        d.template field<&Quaternion::z>("z");
        d.template field<&Quaternion::w>("w");
        d.template property<&Quaternion::eulerAngles>("eulerAngles");
        d.template staticMethod<&Quaternion::AngleAxis>("AngleAxis");
        // The casts pick one overload each, since the bare name Euler would be ambiguous as a
        // template argument. Both go under a single script name, so a further overload has to be
        // added to this list to be registered.
        d.template staticMethod<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler),
                                static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler");
        d.template staticMethod<&Quaternion::Inverse>("Inverse");
        d.template staticMethod<&Quaternion::Angle>("Angle");
        d.template staticProperty<&Quaternion::identity>("identity");
        d.template constructor<float, float, float, float>();
    }
};

struct Color {
    static constexpr const char* kScriptName = "Engine.Color";
    // Alpha starts at 1, so a default colour equals black() and not clear(), whose alpha is 0.
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    // Channels are stored unclamped, so values outside 0..1 survive until Color32::FromColor
    // clamps them.
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    friend constexpr bool operator==(Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Color::r>("r");
        d.template field<&Color::g>("g");
        d.template field<&Color::b>("b");
        d.template field<&Color::a>("a");
        d.template staticProperty<&Color::white>("white");
        d.template staticProperty<&Color::black>("black");
        d.template staticProperty<&Color::clear>("clear");
        // Lists all four floats because the default for alpha belongs to the C++ constructor and
        // is not visible through a list of types.
        d.template constructor<float, float, float, float>();
    }
};

struct Color32 {
    static constexpr const char* kScriptName = "Engine.Color32";
    // An alpha of 255 is the byte form of Color's default of 1, so both types start as opaque
    // black.
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Rounds each channel of a 0..1 colour to 0..255, clamping out-of-range channels.
    static Color32 FromColor(Color c);
    // The float divisor matters: dividing by the integer 255 would turn every channel below 255
    // into 0. Here 0 and 255 map exactly to 0 and 1, and 51 becomes 0.2.
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend constexpr bool operator==(Color32 x, Color32 y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Color32::r>("r");
        d.template field<&Color32::g>("g");
        d.template field<&Color32::b>("b");
        d.template field<&Color32::a>("a");
        d.template constructor<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>();
    }
};

// Holds position and size exactly as given; a negative width or height is neither rejected nor
// reordered, and two rectangles are equal only if all four stored numbers match.
struct Rect {
    static constexpr const char* kScriptName = "Engine.Rect";
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    friend constexpr bool operator==(Rect p, Rect q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    }

    template <class D>
    static void Describe(D& d) {
        d.template field<&Rect::x>("x");
        d.template field<&Rect::y>("y");
        d.template field<&Rect::width>("width");
        d.template field<&Rect::height>("height");
        d.template constructor<float, float, float, float>();
    }
};

}  // namespace engine
