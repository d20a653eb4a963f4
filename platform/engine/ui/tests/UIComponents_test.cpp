/*
 * Loads a small scene from memory and checks that the slider and text fields written in it take
 * effect. Load registers the components, adds a source that serves the given text, and steps
 * frames until the scene is there. The test then finds the objects by name and looks at the
 * clamped value and the built mesh.
 */
#include <optional>
#include <string>

#include "UITest.h"
#include "engine/SceneManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"

namespace {

// Serves a single scene, "Settings"; another name gives nullopt, meaning that this source does not
// have it.
class OneScene final : public engine::ISceneSource {
  public:
    explicit OneScene(std::string text) : text_(std::move(text)) {}
    std::optional<engine::SceneFile> Find(const std::string& name) override {
        if (name != "Settings") return std::nullopt;
        return engine::SceneFile{"memory:Settings", text_};
    }

  private:
    std::string text_;
};

class SceneFieldsTest : public UITest {
  protected:
    void Load(const std::string& text) {
        engine::RegisterUIComponents();
        engine::SceneManager::AddSceneSource(std::make_shared<OneScene>(text));
        // The name must match the one that OneScene answers to.
        auto op = engine::SceneManager::LoadSceneAsync("Settings");
        ASSERT_TRUE(op);
        for (int i = 0; i < 5 && !op->isDone(); ++i) Frame();
        ASSERT_TRUE(op->isDone());
    }
};

}  // namespace

TEST_F(SceneFieldsTest, ASceneSliderOutsideItsRangeIsBroughtInSilently) {
    Load(R"({"objects": [{"name": "Back", "children": [
        {"name": "Slider_music", "components": [
            {"type": "Engine.Slider", "fields": {"m_MinValue": 0, "m_MaxValue": 1, "m_Value": 5}}]},
        {"name": "Label", "components": [
            {"type": "Engine.Text", "fields": {"m_Text": "音乐", "m_FontSize": 20}}]}]}]})");
    auto back = engine::SceneObject::Find("Back");
    ASSERT_TRUE(back);
    auto slider = back->transform()->Find("Slider_music")->GetComponent<engine::Slider>();
    ASSERT_TRUE(slider);
    // The file asks for 5 with a maximum of 1, so the value ends at 1.
    EXPECT_EQ(slider->value(), 1.0f);
    int reports = 0;
    slider->onValueChanged().AddListener([&](float) { ++reports; });
    // The slider is already at 1, so Set returns before it reaches the listeners.
    slider->SetValue(1.0f);
    EXPECT_EQ(reports, 0);

    auto label = back->transform()->Find("Label")->GetComponent<engine::Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "音乐");
    Frame();  // built at the end of the frame it came alive in, or the next
    // Two characters, each a quad of two triangles: 2 * 6 = 12 indices. Counting the six UTF-8
    // bytes instead would give 36.
    EXPECT_EQ(label->vertexStream().currentIndexCount(), 12);
}
