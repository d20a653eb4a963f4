/*
 * Checks how a slider clamps, stores and reports its value, and that a button's click event
 * reaches its listeners. The slider fixture gives each test a fresh engine and one listener that
 * appends to a list, which the tests compare with the reports they expect. Tests that add
 * listeners of their own rely on the fixture's being registered first.
 */
#include <gtest/gtest.h>

#include "UITest.h"

#include <stdexcept>
#include <vector>

#include "common/Errors.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

using engine::Handle;
using engine::Slider;

namespace {

class SliderTest : public UITest {
  protected:
    void SetUp() override {
        // The base resets the engine, so the slider has to be created after it.
        UITest::SetUp();
        slider = engine::SceneObject::Create("Slider_music")->AddComponent<Slider>();
        slider->onValueChanged().AddListener([this](float v) { seen.push_back(v); });
    }

    Handle<Slider> slider;
    std::vector<float> seen;
};

}  // namespace

TEST_F(SliderTest, ValueIsClampedAndReportedOnlyWhenItChanges) {
    // The rows run in sequence on one slider, so each depends on the value the last one left: 7
    // clamps to 1 and is reported, then 2 also clamps to 1 and stays silent.
    struct Case {
        float set;
        float expected;
        bool reported;
    };
    // Range [0, 1], starting at 0.
    const std::vector<Case> cases{
        {0.0f, 0.0f, false}, {0.5f, 0.5f, true},  {0.5f, 0.5f, false},  {7.0f, 1.0f, true},
        {2.0f, 1.0f, false}, {-3.0f, 0.0f, true}, {-1.0f, 0.0f, false}, {1.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        seen.clear();
        slider->SetValue(c.set);
        EXPECT_EQ(slider->value(), c.expected) << "set " << c.set;
        EXPECT_EQ(seen, c.reported ? std::vector<float>{c.expected} : std::vector<float>{})
            << "set " << c.set;
    }
}

TEST_F(SliderTest, EveryListenerHearsTheClampedValueInOrder) {
    std::vector<int> order;
    slider->onValueChanged().AddListener([&](float) { order.push_back(2); });
    const auto third = slider->onValueChanged().AddListener([&](float) { order.push_back(3); });
    slider->SetValue(4.0f);
    EXPECT_EQ(seen, std::vector<float>{1.0f});
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_TRUE(slider->onValueChanged().RemoveListener(third));
    slider->SetValue(0.25f);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 2}));
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueAndReportsIt) {
    slider->SetMaxValue(10.0f);
    slider->SetValue(8.0f);
    // Drops the report of 8, so that only the two range changes are compared.
    seen.clear();
    slider->SetMaxValue(5.0f);
    EXPECT_EQ(slider->value(), 5.0f);
    slider->SetMinValue(6.0f);  // reversed range: the minimum wins
    EXPECT_EQ(slider->value(), 6.0f);
    EXPECT_EQ(seen, (std::vector<float>{5.0f, 6.0f}));
}

TEST_F(SliderTest, SilentSetsAndRefusedNansRaiseNothing) {
    slider->SetValueWithoutNotify(0.75f);
    EXPECT_EQ(slider->value(), 0.75f);
    // Both setters refuse NaN by throwing, and the 0.75 from the silent set must survive both
    // attempts.
    EXPECT_THROW(slider->SetValue(std::nanf("")), common::ArgumentException);
    EXPECT_THROW(slider->SetMinValue(std::nanf("")), common::ArgumentException);
    EXPECT_EQ(slider->value(), 0.75f);
    EXPECT_TRUE(seen.empty());
}

TEST_F(SliderTest, ListenerErrorReachesTheCallerAfterTheValueIsSet) {
    // The throwing listener sits between the fixture's and the last one, so 0.5 is recorded before
    // the throw and the last is not reached.
    slider->onValueChanged().AddListener([](float) { throw common::InvalidCastException("listener type"); });
    bool later = false;
    slider->onValueChanged().AddListener([&](float) { later = true; });
    EXPECT_THROW(slider->SetValue(0.5f), common::InvalidCastException);
    EXPECT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(seen, std::vector<float>{0.5f});
    EXPECT_FALSE(later);
}

using ButtonTest = UITest;

TEST_F(ButtonTest, ClickEventCallsEveryListener) {
    auto button = engine::SceneObject::Create("Send")->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    button->onClick().AddListener([&] { clicks += 10; });
    button->onClick().Invoke();
    // The unequal steps tell the listeners apart: 1 + 10 = 11 means each ran once.
    EXPECT_EQ(clicks, 11);
    button->onClick().RemoveAllListeners();
    button->onClick().Invoke();
    EXPECT_EQ(clicks, 11);
}
