// The engine UI's list, added above the binding library, runs after the engine's list.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"
#include "script/State.h"

namespace {

TEST(EngineUIExportList, CarriesTheUIClassesWithTheirBases) {
    engine::ResetForTests();
    script::AddEngineUIExportList();
    script::State state;
    state.Initialize();
    // Engine.Image derives from Graphic, Behaviour, Component and Object: Object's statics reach it.
    EXPECT_TRUE(state
                    .DoString("return type(Engine.Image) == 'table' and Engine.Image.Destroy == "
                              "Engine.Object.Destroy")
                    .As<bool>());
    EXPECT_TRUE(state.DoString("return type(Engine.Slider.SliderEvent) == 'table'").As<bool>());
    // Closed by hand, because the state's destructor would run only after the list is removed and
    // the engine reset.
    state.Dispose();
    // Otherwise the list would stay registered for states that later tests create.
    script::RemoveRegistrationList("EngineUIExportList");
    engine::ResetForTests();
}

TEST(EngineUIExportList, ScriptsReadTheMeshOfAUIElement) {
    auto clock = engine::ResetForTests();
    script::AddEngineUIExportList();
    script::State state;
    state.Initialize();
    auto text = engine::SceneObject::Create("Title")->AddComponent<engine::Text>();
    text->SetText("Hi");
    engine::StepFrame(*clock, 0.1);
    // Index 1 here is vertices[2] in the scripts below, as Lua counts from 1.
    const engine::UIVertex second = text->vertexStream().vertices()[1];
    state.SetItem("title", text);
    // Each of the two letters is a quad of 4 vertices and two triangles, so "Hi" gives 2 * 6 = 12
    // indices and 2 * 4 = 8 vertices.
    EXPECT_EQ(state.DoString("return title.vertexStream.currentIndexCount").As<int>(), 12);
    EXPECT_EQ(state.DoString("return #title.vertexStream.vertices").As<int>(), 8);
    // Read as a double, which holds any float exactly, so plain equality is enough.
    EXPECT_EQ(state.DoString("return title.vertexStream.vertices[2].position.x").As<double>(),
              second.position.x);
    EXPECT_EQ(state.DoString("return title.vertexStream.vertices[2].uv0.y").As<double>(), second.uv0.y);
    state.Dispose();
    script::RemoveRegistrationList("EngineUIExportList");
    engine::ResetForTests();
}

}  // namespace
