// The engine UI's list, added above the binding library, runs after the engine's list.
#include <gtest/gtest.h>

#include "engine/Engine.h"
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
    state.Dispose();
    script::RemoveRegistrationList("EngineUIExportList");
    engine::ResetForTests();
}

}  // namespace
