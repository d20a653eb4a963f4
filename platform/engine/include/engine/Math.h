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
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }

    template <class D>
    static void Describe(D& d) {
        d.field("x", &Vector2::x);
        d.field("y", &Vector2::y);
        d.property("magnitude", &Vector2::magnitude);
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
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a * s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    float magnitude() const { return std::sqrt(Dot(*this, *this)); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }

    template <class D>
    static void Describe(D& d) {
        d.field("x", &Vector3::x);
        d.field("y", &Vector3::y);
        d.field("z", &Vector3::z);
        d.property("magnitude", &Vector3::magnitude);
        d.property("normalized", &Vector3::normalized);
        d.staticMethod("Dot", &Vector3::Dot);
        d.staticMethod("Cross", &Vector3::Cross);
        d.staticMethod("Distance", &Vector3::Distance);
        d.staticMethod("Scale", &Vector3::Scale);
        d.staticProperty("zero", &Vector3::zero);
        d.staticProperty("one", &Vector3::one);
        d.staticProperty("up", &Vector3::up);
        d.staticProperty("forward", &Vector3::forward);
        d.staticProperty("right", &Vector3::right);
        d.template constructor<float, float, float>();
    }
};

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
        d.field("x", &Vector4::x);
        d.field("y", &Vector4::y);
        d.field("z", &Vector4::z);
        d.field("w", &Vector4::w);
        d.template constructor<float, float, float, float>();
    }
};

// A rotation. Euler angles apply about Z, then X, then Y, the order that scenes are authored in.
struct Quaternion {
    static constexpr const char* kScriptName = "Engine.Quaternion";
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion Inverse(Quaternion q);
    static float Angle(Quaternion a, Quaternion b);
    // Euler angles in [0, 360) that Euler() maps back to this rotation.
    Vector3 eulerAngles() const;
    Quaternion normalized() const;

    friend Quaternion operator*(Quaternion a, Quaternion b);
    friend Vector3 operator*(Quaternion q, Vector3 v);
    friend constexpr bool operator==(Quaternion a, Quaternion b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }

    template <class D>
    static void Describe(D& d) {
        d.field("x", &Quaternion::x);
        d.field("y", &Quaternion::y);
        d.field("z", &Quaternion::z);
        d.field("w", &Quaternion::w);
        d.property("eulerAngles", &Quaternion::eulerAngles);
        d.staticMethod("AngleAxis", &Quaternion::AngleAxis);
        d.staticMethod("Euler", static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler),
                       static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler));
        d.staticMethod("Inverse", &Quaternion::Inverse);
        d.staticMethod("Angle", &Quaternion::Angle);
        d.staticProperty("identity", &Quaternion::identity);
        d.template constructor<float, float, float, float>();
    }
};

struct Color {
    static constexpr const char* kScriptName = "Engine.Color";
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    friend constexpr bool operator==(Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

    template <class D>
    static void Describe(D& d) {
        d.field("r", &Color::r);
        d.field("g", &Color::g);
        d.field("b", &Color::b);
        d.field("a", &Color::a);
        d.staticProperty("white", &Color::white);
        d.staticProperty("black", &Color::black);
        d.staticProperty("clear", &Color::clear);
        d.template constructor<float, float, float, float>();
    }
};

struct Color32 {
    static constexpr const char* kScriptName = "Engine.Color32";
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Rounds each channel of a 0..1 colour to 0..255, clamping out-of-range channels.
    static Color32 FromColor(Color c);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend constexpr bool operator==(Color32 x, Color32 y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

    template <class D>
    static void Describe(D& d) {
        d.field("r", &Color32::r);
        d.field("g", &Color32::g);
        d.field("b", &Color32::b);
        d.field("a", &Color32::a);
        d.template constructor<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>();
    }
};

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
        d.field("x", &Rect::x);
        d.field("y", &Rect::y);
        d.field("width", &Rect::width);
        d.field("height", &Rect::height);
        d.template constructor<float, float, float, float>();
    }
};

}  // namespace engine
