#pragma once
// A clean engine world and a script owner whose scripts come from a map, with the owner and
// behaviour classes registered for scripts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/Engine.h"
#include "framework/LogCapture.h"
#include "host/Lua.h"
#include "host/LuaBehaviour.h"
#include "host/ResetForTests.h"
#include "script/Bind.h"
#include "script/Registration.h"

namespace Kaltrin::testing {

inline std::vector<script::RegisterFn> OwnerClasses() {
    return {&script::Register<Lua>, &script::Register<LuaBehaviour>};
}

// Binding tests end with the script stack as they found it. At rest it is empty; a member or a
// conversion that leaves values behind (or takes too many) would shift every later call.
inline void ExpectBalancedStack() {
    Lua* lua = Lua::Current();
    if (lua == nullptr || lua->state().IsDisposed()) return;
    EXPECT_EQ(lua_gettop(lua->state().Raw()), 0) << "the test left the script stack unbalanced";
}

class LuaFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = ResetForTests();
        script::AddRegistrationList("test.owner", 3, &OwnerClasses);
        Lua::SetScriptLoader([this](const std::string& name) -> std::optional<script::Chunk> {
            ++loads[name];
            auto it = scripts.find(name);
            if (it == scripts.end()) return std::nullopt;
            return script::Chunk{it->second, name};
        });
    }
    void TearDown() override {
        ExpectBalancedStack();
        ResetForTests();
        script::RemoveRegistrationList("test.owner");
    }

    template <class T>
    T Eval(const std::string& code) {
        return Lua::Inst()->state().DoString(code).As<T>();
    }
    void Run(const std::string& code) { Lua::Inst()->state().DoString(code, "@test"); }
    void Frame(double seconds = 0.02) { engine::StepFrame(*clock, seconds); }

    std::shared_ptr<engine::VirtualClock> clock;
    std::map<std::string, std::string> scripts;
    std::map<std::string, int> loads;
};

}  // namespace Kaltrin::testing
