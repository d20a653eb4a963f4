// Engine objects in scripts: the engine's lists come first, objects carry their dynamic class and
// a destroyed one tests as null.
#include <gtest/gtest.h>

#include "StackGuard.h"
#include "common/Value.h"
#include "engine/Engine.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/Registration.h"
#include "script/State.h"
#include "script/Value.h"

namespace {

// A component of the program, registered at order 3 with the engine's behaviour as its base.
class Spinner : public engine::Behaviour {
  public:
    // Scripts and ToString show this dotted name.
    static constexpr const char* kScriptName = "Game.Spinner";
    float speed = 1;
    void Spin() { ++turns; }
    // Not listed in Describe, so the tests read it from C++ to see whether a script's Spin call
    // reached this very object.
    int turns = 0;
    template <class D>
    static void Describe(D& d) {
        // The base has to be registered before this class, which is why the program's list has a
        // later order than the engine's.
        d.template base<engine::Behaviour>();
        d.template field<&Spinner::speed>("speed");
        d.template method<&Spinner::Spin>("Spin");
    }
};

std::vector<script::RegisterFn> Program() {
    return {&script::Register<Spinner>};
}

// Each test starts with a fresh engine and a state holding one object, "Wheel", whose Spinner is
// the script global spinner. The C++ handles stay available, so effects can be checked from both
// sides.
class EngineObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = engine::ResetForTests();
        // Has to precede Initialize, which runs the registration lists; without it, pushing the
        // spinner below would be refused as an unregistered class.
        script::AddRegistrationList("test.program", 3, &Program);
        state.Initialize();
        go = engine::SceneObject::Create("Wheel");
        spinner = go->AddComponent<Spinner>();
        state.SetItem("spinner", spinner);
    }
    void TearDown() override {
        script::testing::ExpectBalancedStack(state);
        // The list is registered outside the state and would otherwise still be there for the next
        // test's state.
        script::RemoveRegistrationList("test.program");
        engine::ResetForTests();
    }
    template <class T>
    T Eval(const std::string& code) {
        // The chunk needs its own return statement, as its result is what gets converted to T.
        return state.DoString(code).As<T>();
    }

    std::shared_ptr<engine::VirtualClock> clock;
    script::State state;
    engine::Handle<engine::SceneObject> go;
    engine::Handle<Spinner> spinner;
};

TEST_F(EngineObjects, AProgramClassReachesItsEngineBases) {
    // The component leads back to the object it was added to, hence the name given in SetUp.
    EXPECT_EQ(Eval<std::string>("return spinner.sceneObject.name"), "Wheel");
    EXPECT_EQ(Eval<std::string>("return spinner.name"), "Wheel");  // Object, two bases up
    EXPECT_TRUE(Eval<bool>("return spinner.enabled"));             // Behaviour
    state.DoString("spinner.enabled = false spinner.speed = 2.5 spinner:Spin()");
    EXPECT_FALSE(spinner->enabled());
    EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
    EXPECT_EQ(spinner->turns, 1);
    // A component reached through a base-typed handle still shows its own class.
    state.SetItem("asComponent", engine::Handle<engine::Component>(spinner));
    // Spin is a member of Spinner only, so the call works only if the push looked at the dynamic
    // class. The equality shows that two pushes of one object compare equal in scripts.
    EXPECT_TRUE(Eval<bool>("asComponent:Spin() return asComponent == spinner"));
    EXPECT_EQ(spinner->turns, 2);
    EXPECT_EQ(Eval<std::string>("local v = spinner.transform.position return tostring(v.x)"), "0");
}

// Destroying the scene object must also invalidate its component, in script variables as well as
// in C++ handles.
TEST_F(EngineObjects, DestroyedObjectsTestAsNull) {
    state.DoString("obj = spinner.sceneObject");
    EXPECT_FALSE(Eval<bool>("return IsNull(obj) or IsNull(spinner)"));
    state.DoString("Engine.Object.Destroy(obj)");
    // The handles are checked only after a frame has been stepped.
    engine::StepFrame(*clock, 0.02);
    EXPECT_FALSE(go);
    EXPECT_TRUE(Eval<bool>("return IsNull(obj) and IsNull(spinner)"));
    // Calling a method on a destroyed object raises a script error, unlike passing it as an
    // argument.
    EXPECT_THROW(state.DoString("spinner:Spin()"), script::ScriptError);
    // Passed where a handle is expected, a destroyed object is a null handle.
    EXPECT_NO_THROW(state.DoString("Engine.Object.Destroy(obj)"));
}

// Takes a table and an engine object out to common::Value and back in.
TEST_F(EngineObjects, ValuesOfAnyTypeKeepObjectsAndScriptValues) {
    state.DoString("t = {} f = function() end");
    common::Value table = state.GetItem("t").As<common::Value>();
    common::Value object = state.GetItem("spinner").As<common::Value>();
    EXPECT_EQ(table.ToString(), "LuaTable");
    // This text shows that Get stored an ObjectValue; a plain script reference would read
    // "LuaUserdata".
    EXPECT_EQ(object.ToString(), "Wheel (Game.Spinner)");
    state.SetItem("t2", table);
    state.SetItem("s2", object);
    // Equality on tables is identity here, so t2 has to be the original table and not a copy.
    EXPECT_TRUE(Eval<bool>("return t2 == t and s2 == spinner"));
    state.SetItem("n", common::Value(std::int32_t{7}));
    state.SetItem("s", common::Value("x"));
    EXPECT_TRUE(Eval<bool>("return n == 7 and s == 'x'"));
}

}  // namespace
