#include <gtest/gtest.h>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "framework/FrameworkComponents.h"
#include "framework/GameController.h"
#include "framework/ResetForTests.h"

TEST(EngineHooksTest, GameControllerIsCreatableByItsScriptName) {
    framework::ResetForTests();
    framework::RegisterFrameworkComponents();
    const auto* entry = engine::ComponentRegistry::Find("Kaltrin.GameController");
    ASSERT_NE(entry, nullptr);
    auto activity = engine::SceneObject::Create("Kaltrin.LuaActivity");
    activity->AddComponent(entry->make());
    EXPECT_TRUE(activity->GetComponent<Kaltrin::GameController>());
}
