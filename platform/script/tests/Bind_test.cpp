// Class registration and the wrapper contract, driven by scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptErrors.h"
#include "StackGuard.h"
#include "Zoo.h"
#include "script/Registration.h"
#include "script/State.h"

namespace {

using script::Register;
using script::RegisterFn;

std::vector<RegisterFn> Pets() {
    return {&Register<script::testing::Dog>, &Register<script::testing::Cat>,
            &Register<script::testing::Point>, &Register<script::testing::Keeper>};
}
std::vector<RegisterFn> Animals() {
    return {&Register<script::testing::Animal>};
}

class Binding : public ::testing::Test {
  protected:
    void SetUp() override {
        // Added first but ordered after the animals, whose class is the pets' base.
        script::AddRegistrationList("test.pets", 3, &Pets);
        script::AddRegistrationList("test.animals", 0, &Animals);
        state.Initialize();
        script::testing::Keeper::dog = script::testing::Dog();
    }
    void TearDown() override {
        script::testing::ExpectBalancedStack(state);
        script::RemoveRegistrationList("test.pets");
        script::RemoveRegistrationList("test.animals");
    }

    // The script's first result as text (tostring).
    std::string Eval(const std::string& code) {
        return state.DoString("return tostring((function() " + code + " end)())").As<std::string>();
    }
    // The error text a script raises, or "" when it raises none.
    std::string ErrorOf(const std::string& code) { return script::testing::ErrorOf(state, code, "@test"); }

    script::State state;
};

TEST_F(Binding, DottedNamesBecomeNestedTables) {
    EXPECT_EQ(Eval("return type(Zoo)"), "table");
    EXPECT_EQ(Eval("return type(Zoo.Pets)"), "table");
    EXPECT_EQ(Eval("return type(Zoo.Pets.Dog)"), "table");
    EXPECT_EQ(Eval("return type(Zoo.Animal)"), "table");
}

TEST_F(Binding, StaticMembersSitOnTheClassTable) {
    EXPECT_EQ(Eval("return Zoo.Animal.Twice(21)"), "42");
    EXPECT_EQ(Eval("Zoo.Animal.Total = 7 return Zoo.Animal.Total"), "7");
    EXPECT_EQ(script::testing::Animal::total, 7);
    script::testing::Animal::created = 5;
    EXPECT_EQ(Eval("return Zoo.Animal.created"), "5");
    EXPECT_EQ(Eval("Zoo.Animal.created = 9 return Zoo.Animal.Count()"), "9");
    // A derived class's table reaches the base's statics.
    EXPECT_EQ(Eval("return Zoo.Pets.Dog.Twice(2)"), "4");
}

TEST_F(Binding, InstanceMembersAreSharedByInstancesAndReachTheBase) {
    EXPECT_EQ(Eval("local d = Zoo.Keeper.GetDog() return d:Bark(2)"), "woofwoof");
    // The dynamic class decides: GetDog is declared to return an Animal.
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog():Speak()"), "woof");
    EXPECT_EQ(Eval("local d = Zoo.Keeper.GetDog() d.legs = 3 return d.legs"), "3");
    EXPECT_EQ(script::testing::Keeper::dog.legs, 3);
    EXPECT_EQ(Eval("local d = Zoo.Keeper.GetDog() d.Name = 'rex' return d.Name"), "rex");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog() == Zoo.Keeper.GetDog()"), "true");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog() == Zoo.Keeper.GetCat()"), "false");
    EXPECT_EQ(Eval("return Zoo.Keeper.Nobody()"), "nil");
    EXPECT_EQ(Eval("return Zoo.Keeper.Hear(Zoo.Keeper.GetCat())"), "meow");
}

TEST_F(Binding, PropertiesHonourTheirAccessors) {
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog().Kind"), "animal");
    EXPECT_EQ(ErrorOf("Zoo.Keeper.GetDog().Kind = 'x'"), "test:1: property Kind is read-only");
    EXPECT_EQ(ErrorOf("Zoo.Keeper.GetDog().Secret = 12"), "");
    EXPECT_EQ(script::testing::Keeper::dog.secret, 12);
    EXPECT_EQ(ErrorOf("local s = Zoo.Keeper.GetDog().Secret"), "test:1: property Secret is write-only");
    EXPECT_EQ(ErrorOf("Zoo.Keeper.GetDog().nothing = 1"),
              "test:1: 'nothing' is not a member of Zoo.Pets.Dog");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog().nothing"), "nil");
}

TEST_F(Binding, WrapperErrorsBecomeScriptErrorsWithTheirText) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        // a native error keeps its text
        {"Zoo.Keeper.GetDog():Fail()", "test:1: no food here"},
        // an instance member on an object of another class
        {"local bark = Zoo.Keeper.GetDog().Bark\nbark(Zoo.Keeper.GetCat(), 1)",
         "test:2: Specified cast is not valid."},
        {"local bark = Zoo.Keeper.GetDog().Bark bark({}, 1)", "test:1: Specified cast is not valid."},
        {"local bark = Zoo.Keeper.GetDog().Bark bark(nil, 1)",
         "test:1: Object reference not set to an instance of an object."},
        // the runtime's own number check
        {"Zoo.Animal.Twice('x')", "test:1: bad argument #1 to 'Twice' (number expected, got string)"},
        // (the runtime does not count the object of a method call)
        {"Zoo.Keeper.GetDog():Bark({})", "test:1: bad argument #1 to 'Bark' (number expected, got table)"},
        // numbers that do not fit the parameter
        {"Zoo.Animal.Twice(2^40)", "test:1: Arithmetic operation resulted in an overflow."},
        // no overload fits
        {"Zoo.Keeper.GetDog():Feed(true)", "test:1: No matched override function Feed to call"},
        {"Zoo.Keeper.GetDog():Feed(1, 2, 3)", "test:1: No matched override function Feed to call"},
        {"Zoo.Point(1)", "test:1: No matched override function Zoo.Point to call"},
        // a value of the wrong type written to a field or property fails on the writing line, as
        // argument 2 (after the object or class table), where a setter takes its value
        {"local dog = Zoo.Keeper.GetDog()\ndog.legs = 'x'",
         "test:2: bad argument #2 to '__newindex' (number expected, got string)"},
        {"local dog = Zoo.Keeper.GetDog()\ndog.Name = {}",
         "test:2: bad argument #2 to '__newindex' (string expected, got table)"},
        {"Zoo.Keeper.visits = {}", "test:1: bad argument #2 to '__newindex' (number expected, got table)"},
        {"Zoo.Animal.Total = 'many'",
         "test:1: bad argument #2 to '__newindex' (number expected, got string)"},
        {"local p = Zoo.Point(1, 2) p.x = true",
         "test:1: bad argument #2 to '__newindex' (number expected, got boolean)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(Binding, OverloadsAreChosenByCountAndTypeInDeclarationOrder) {
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog():Feed(5)"), "int:5");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog():Feed('bone')"), "text:bone");
    // a numeric text is a text, not a number, when choosing
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog():Feed('5')"), "text:5");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetDog():Feed(1, 2)"), "two:3");
}

// A derived class's overloads, static fields and static properties keep the same contract.
TEST_F(Binding, MembersGivenAsTemplateArgumentsKeepTheContract) {
    EXPECT_EQ(Eval("return Zoo.Keeper.GetCat():Meow(2)"), "meow x2");
    EXPECT_EQ(Eval("return Zoo.Keeper.GetCat():Meow('you')"), "meow at you");
    EXPECT_EQ(Eval("Zoo.Keeper.visits = 3 return Zoo.Keeper.visits"), "3");
    EXPECT_EQ(script::testing::Keeper::visits, 3);
    EXPECT_EQ(Eval("Zoo.Keeper.Mood = 'calm' return Zoo.Keeper.CurrentMood"), "calm");
    EXPECT_EQ(script::testing::Keeper::mood, "calm");
    EXPECT_EQ(Eval("local p = Zoo.Point(1, 2) p.x = 5 return p.x + p:Sum()"), "12");
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"Zoo.Keeper.GetCat():Meow(true)", "test:1: No matched override function Meow to call"},
        {"local meow = Zoo.Keeper.GetCat().Meow meow(Zoo.Keeper.GetDog(), 1)",
         "test:1: Specified cast is not valid."},
        {"local bark = Zoo.Keeper.GetDog().Bark bark(nil, 1)",
         "test:1: Object reference not set to an instance of an object."},
        {"Zoo.Keeper.GetDog():Bark('x')", "test:1: bad argument #1 to 'Bark' (number expected, got string)"},
        {"Zoo.Keeper.gates = 3", "test:1: property gates is read-only"},
        {"local m = Zoo.Keeper.Mood", "test:1: property Mood is write-only"},
        {"Zoo.Keeper.CurrentMood = 'x'", "test:1: property CurrentMood is read-only"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

// Userdata that are not the layer's boxes are never read as objects.
TEST_F(Binding, ForeignUserdataAreNoObjects) {
    static char somewhere = 0;
    lua_State* L = state.Raw();
    lua_pushlightuserdata(L, &somewhere);
    lua_setglobal(L, "light");
    for (const char* value : {"light", "io.stdout"}) {
        const std::string v(value);
        EXPECT_EQ(ErrorOf("local bark = Zoo.Keeper.GetDog().Bark bark(" + v + ", 1)"),
                  "test:1: Specified cast is not valid.")
            << value;
        EXPECT_EQ(Eval("return IsNull(" + v + ")"), "false") << value;
    }
}

// An object of a class this state has not registered is refused as an error, also where no
// script call is running to catch a script error.
TEST_F(Binding, ObjectsOfUnregisteredClassesAreRefused) {
    script::testing::Lamp lamp;
    script::testing::Lamp::current = &lamp;
    try {
        state.SetItem("lamp", &lamp);
        ADD_FAILURE() << "an unregistered class was pushed";
    } catch (const common::InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "class Zoo.Lamp is not registered");
    }
    EXPECT_TRUE(state.GetItem("lamp").IsNil());
    script::testing::Lamp::current = nullptr;
}

TEST_F(Binding, ValueTypesAreCopies) {
    EXPECT_EQ(Eval("local p = Zoo.Point(1, 2) return p:Sum()"), "3");
    EXPECT_EQ(Eval("local p = Zoo.Point(1, 2) p.x = 10 return Zoo.Keeper.Length(p)"), "12");
    EXPECT_EQ(Eval("local a = Zoo.Point.origin a.x = 5 return Zoo.Point.origin.x"), "0");
    EXPECT_EQ(ErrorOf("Zoo.Keeper.Length(Zoo.Keeper.GetDog())"), "test:1: Specified cast is not valid.");
}

TEST_F(Binding, SharedObjectsComeBackAsTheSamePointer) {
    auto dog = std::make_shared<script::testing::Dog>();
    state.SetItem("shared", std::shared_ptr<script::testing::Animal>(dog));
    EXPECT_EQ(Eval("return shared:Bark(1)"), "woof");  // its dynamic class
    auto back = state.GetItem("shared").As<std::shared_ptr<script::testing::Animal>>();
    EXPECT_EQ(back.get(), dog.get());
    EXPECT_EQ(dog.use_count(), 3);  // here, in `back` and in the script's box
    // A plain object is no shared one.
    EXPECT_THROW(state.DoString("return Zoo.Keeper.GetDog()").As<std::shared_ptr<script::testing::Animal>>(),
                 common::InvalidCastException);
}

TEST(Registration, BaseMustComeFirst) {
    script::AddRegistrationList("test.pets", 3, &Pets);
    script::AddRegistrationList("test.animals", 4, &Animals);
    script::State state;
    try {
        state.Initialize();
        ADD_FAILURE() << "registration should fail";
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("base class Zoo.Animal is not registered"), std::string::npos)
            << e.what();
    }
    script::RemoveRegistrationList("test.pets");
    script::RemoveRegistrationList("test.animals");
}

TEST(Registration, ListsRunByOrderAndCompletionComesLast) {
    static std::vector<int>* seen = nullptr;
    std::vector<int> order;
    seen = &order;
    script::AddRegistrationList(
        "test.late", 3, [] { return std::vector<RegisterFn>{[](lua_State*) { seen->push_back(3); }}; });
    script::AddRegistrationList("test.early", 1, [] {
        return std::vector<RegisterFn>{[](lua_State*) { seen->push_back(1); },
                                       [](lua_State*) { seen->push_back(11); }};
    });
    script::State state;
    state.Initialize([&] { order.push_back(99); });
    EXPECT_EQ(order, (std::vector<int>{1, 11, 3, 99}));
    // Every collection builds the lists anew.
    EXPECT_NE(script::CollectRegistrations().data(), script::CollectRegistrations().data());
    script::RemoveRegistrationList("test.late");
    script::RemoveRegistrationList("test.early");
}

}  // namespace
