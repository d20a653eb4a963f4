// UI events reached from scripts are the controls' own: a listener a script adds is called when
// the control raises its event.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"
#include "script/State.h"

namespace {

TEST(UIEvents, ScriptListenersHearTheControlsThemselves) {
    engine::ResetForTests();
    script::AddEngineUIExportList();
    script::State state;
    state.Initialize();
    auto go = engine::SceneObject::Create("Controls");
    auto slider = go->AddComponent<engine::Slider>();
    auto button = go->AddComponent<engine::Button>();
    state.SetItem("slider", slider);
    state.SetItem("button", button);
    state.DoString(
        "heard, clicks = nil, 0\n"
        "slider.onValueChanged:AddListener(function(v) heard = v end)\n"
        "button.onClick:AddListener(function() clicks = clicks + 1 end)");
    slider->SetValue(0.25f);
    button->onClick().Invoke();
    EXPECT_EQ(state.DoString("return tostring(heard) .. ' ' .. clicks").As<std::string>(), "0.25 1");
    state.Dispose();
    script::RemoveRegistrationList("EngineUIExportList");
    engine::ResetForTests();
}

}  // namespace
