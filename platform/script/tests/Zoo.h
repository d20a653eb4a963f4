/*
 * Plain C++ classes whose static Describe templates hand member pointers and script names to
 * whatever descriptor is passed in, covering methods, overloads, fields, properties, inheritance,
 * values and tracked lifetime. Dog and Cat build on Animal's description, while Keeper returns
 * pointers to its own static animals. Counters, totals and moods are process-wide statics, so
 * their values carry over from one test to the next unless a test resets them. Lamp differs from
 * the rest: its Holding specialization lets a holder learn of its end through a shared flag.
 */
#pragma once
// Small classes that exercise the binding machinery without the engine.
#include <memory>
#include <stdexcept>
#include <string>

#include "script/Bind.h"
#include "script/Convert.h"

namespace script::testing {

class Animal {
  public:
    static constexpr const char* kScriptName = "Zoo.Animal";
    // Counts runs of the default constructor, in derived classes too, and is not lowered on
    // destruction. Copies go through the implicit copy constructor and are not counted. Keeper's
    // static dog and cat add 2.
    static inline int created = 0;
    static inline int total = 0;

    Animal() { ++created; }
    virtual ~Animal() = default;

    int legs = 4;
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Not virtual, so a Dog or Cat also reports "animal", unlike Speak.
    std::string GetKind() const { return "animal"; }
    void SetSecret(int s) { secret = s; }
    virtual std::string Speak() const { return "..."; }
    std::string Feed(int grams) { return "int:" + std::to_string(grams); }
    std::string FeedText(const std::string& food) { return "text:" + food; }
    std::string FeedTwo(int a, int b) { return "two:" + std::to_string(a + b); }
    void Fail() { throw common::ArgumentException("no food here"); }
    static int Count() { return created; }
    static int GetTotal() { return total; }
    static void SetTotal(int t) { total = t; }
    static int Twice(int v) { return 2 * v; }

    int secret = 0;

    template <class D>
    static void Describe(D& d) {
        d.template method<&Animal::Speak>("Speak");
        // Three C++ functions share one script name. Their result prefixes show which one ran: 7
        // gives "int:7", "hay" gives "text:hay", and 2 with 3 gives "two:5".
        d.template method<&Animal::Feed, &Animal::FeedText, &Animal::FeedTwo>("Feed");
        d.template method<&Animal::Fail>("Fail");
        d.template staticMethod<&Animal::Count>("Count");
        d.template staticMethod<&Animal::Twice>("Twice");
        d.template field<&Animal::legs>("legs");
        d.template staticField<&Animal::created>("created");
        d.template property<&Animal::GetName, &Animal::SetName>("Name");
        d.template property<&Animal::GetKind>("Kind");
        // The nullptr getter makes the property write-only; C++ code checks what arrived through
        // the public secret member.
        d.template property<nullptr, &Animal::SetSecret>("Secret");
        d.template staticProperty<&Animal::GetTotal, &Animal::SetTotal>("Total");
    }

  private:
    std::string name_ = "nobody";
};

class Dog : public Animal {
  public:
    static constexpr const char* kScriptName = "Zoo.Pets.Dog";
    std::string Speak() const override { return "woof"; }
    std::string Bark(int times) const {
        std::string s;
        // A count of zero or less yields an empty string; 2 yields "woofwoof".
        for (int i = 0; i < times; ++i) s += "woof";
        return s;
    }
    template <class D>
    static void Describe(D& d) {
        // Speak is not listed again: a call through &Animal::Speak dispatches virtually, so a Dog
        // still answers "woof".
        d.template base<Animal>();
        d.template method<&Dog::Bark>("Bark");
    }
};

class Cat : public Animal {
  public:
    static constexpr const char* kScriptName = "Zoo.Pets.Cat";
    std::string Speak() const override { return "meow"; }
    void Purr() {}
    std::string Meow(int times) const { return "meow x" + std::to_string(times); }
    std::string MeowAt(const std::string& whom) const { return "meow at " + whom; }
    template <class D>
    static void Describe(D& d) {
        d.template base<Animal>();
        d.template method<&Cat::Purr>("Purr");
        // The argument's type separates these two: 3 gives "meow x3", "mouse" gives "meow at
        // mouse".
        d.template method<&Cat::Meow, &Cat::MeowAt>("Meow");
    }
};

// A value type: copied in and out.
struct Point {
    static constexpr const char* kScriptName = "Zoo.Point";
    float x = 0, y = 0;
    Point() = default;
    Point(float x_, float y_) : x(x_), y(y_) {}
    float Sum() const { return x + y; }
    // Builds a new zero Point on each call, so changing a result leaves later ones at 0, 0.
    static Point Origin() { return {}; }
    template <class D>
    static void Describe(D& d) {
        d.template field<&Point::x>("x");
        d.template field<&Point::y>("y");
        d.template method<&Point::Sum>("Sum");
        d.template staticProperty<&Point::Origin>("origin");
        d.template constructor<float, float>();
    }
};

// The keeper hands out the zoo's animals to scripts.
class Keeper {
  public:
    static constexpr const char* kScriptName = "Zoo.Keeper";
    static inline Dog dog;
    static inline Cat cat;
    // Typed as Animal although the object is a Dog, whereas GetCat keeps the exact type. Both
    // objects are static, so callers must not delete them.
    static Animal* GetDog() { return &dog; }
    static Cat* GetCat() { return &cat; }
    static Animal* Nobody() { return nullptr; }
    static std::string Describe2(const Animal& a) { return a.Speak(); }
    static float Length(Point p) { return p.x + p.y; }
    static inline int visits = 0;
    static inline const int gates = 2;
    static inline std::string mood;
    static void SetMood(std::string m) { mood = std::move(m); }
    static const std::string& GetMood() { return mood; }
    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Keeper::GetDog>("GetDog");
        d.template staticMethod<&Keeper::GetCat>("GetCat");
        d.template staticMethod<&Keeper::Nobody>("Nobody");
        d.template staticMethod<&Keeper::Describe2>("Hear");
        d.template staticMethod<&Keeper::Length>("Length");
        d.template staticField<&Keeper::visits>("visits");
        d.template staticField<&Keeper::gates>("gates");
        // One string sits behind two names: Mood only writes it and CurrentMood only reads it.
        d.template staticProperty<nullptr, &Keeper::SetMood>("Mood");
        d.template staticProperty<&Keeper::GetMood>("CurrentMood");
    }
};

}  // namespace script::testing

namespace script::testing {

// An object that can die while scripts hold it, like a scene object.
class Lamp {
  public:
    static constexpr const char* kScriptName = "Zoo.Lamp";
    // Kept apart from the Lamp so that the flag can outlive it. Lamp itself does not clear it;
    // whoever ends a lamp writes false here first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool on = false;
    void Switch() { on = !on; }
    static inline Lamp* current = nullptr;
    static Lamp* Get() { return current; }
    template <class D>
    static void Describe(D& d) {
        d.template method<&Lamp::Switch>("Switch");
        d.template field<&Lamp::on>("on");
        d.template staticMethod<&Lamp::Get>("Get");
    }
};

}  // namespace script::testing

// Must be declared before anything uses Holding for Lamp, or the primary template would be
// instantiated instead.
template <>
struct script::Holding<script::testing::Lamp> {
    using Held = std::shared_ptr<bool>;
    // Copies the shared pointer, not the Lamp's address, so Alive can read the flag after the Lamp
    // is gone. The pointer must not be null here.
    static Held Hold(script::testing::Lamp* p) { return p->alive; }
    static bool Alive(const Held& h) { return *h; }
    static constexpr bool kTracked = true;
};
