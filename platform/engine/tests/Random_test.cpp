#include "engine/testing/EngineFixture.h"

using namespace engine;
using engine::testing::EngineTest;

namespace {

using RandomValues = EngineTest;

TEST_F(RandomValues, SeededStreamsRepeatAndStayInRange) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random::value());
    Random::InitState(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::value(), first[static_cast<std::size_t>(i)]);
    Random::InitState(43);
    EXPECT_NE(Random::value(), first[0]);

    // The bounds start reversed, so the first value drawn replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float r = Random::Range(-0.005f, 0.01f);
        ASSERT_GE(r, -0.005f);
        ASSERT_LE(r, 0.01f);
        int n = Random::Range(1, 7);
        ASSERT_GE(n, 1);
        // The integer range excludes its upper bound, so 1 to 7 yields 1 through 6, while the
        // float range may return either end.
        ASSERT_LT(n, 7);
    }
    EXPECT_LT(lo, 0.01f);  // spread over the whole interval
    EXPECT_GT(hi, 0.99f);
    // An empty or reversed integer range returns its first argument instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST_F(RandomValues, ScreenSizeIsSettable) {
    Screen::SetResolution(720, 1280);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_THROW(Screen::SetResolution(0, 10), common::ArgumentOutOfRangeException);
    // The rejected call must leave the earlier width in place.
    EXPECT_EQ(Screen::width(), 720);
}

}  // namespace
