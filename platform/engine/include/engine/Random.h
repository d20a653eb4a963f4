#pragma once
// Seedable random values (xorshift128), one stream for the whole engine.
#include <cstdint>

namespace engine {

class Random {
  public:
    static constexpr const char* kScriptName = "Engine.Random";

    static void InitState(std::int32_t seed);
    // In [0, 1], both ends included.
    static float value();
    // In [min, max], both ends included.
    static float Range(float min, float max);
    // In [min, max), max excluded; min when max <= min.
    static int Range(int min, int max);

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Random::InitState>("InitState");
        d.template staticProperty<&Random::value>("value");
        d.template staticMethod<static_cast<float (*)(float, float)>(&Random::Range),
                                static_cast<int (*)(int, int)>(&Random::Range)>("Range");
    }
};

}  // namespace engine
