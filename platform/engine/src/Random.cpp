/*
 * Draws floats and integers from one process-wide xorshift state of four words. Each draw advances
 * that state and InitState replaces it, so equal seeds give equal sequences.
 */
#include "engine/Random.h"

namespace engine {

namespace {
struct RandomState {
    std::uint32_t s[4];
};
RandomState& Rng() {
    static RandomState r{{1, 0x6c078966u, 0x714acb3fu, 0x6ee8a8c1u}};
    return r;
}
std::uint32_t NextU32() {
    auto& r = Rng();
    std::uint32_t t = r.s[0] ^ (r.s[0] << 11);
    r.s[0] = r.s[1];
    r.s[1] = r.s[2];
    r.s[2] = r.s[3];
    r.s[3] = r.s[3] ^ (r.s[3] >> 19) ^ t ^ (t >> 8);
    return r.s[3];
}
}  // namespace

void Random::InitState(std::int32_t seed) {
    // Spread the seed over the four words, as a linear congruential step.
    auto& r = Rng();
    r.s[0] = static_cast<std::uint32_t>(seed);
    for (int i = 1; i < 4; ++i)
        r.s[i] = 1812433253u * (r.s[i - 1] ^ (r.s[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    // From four zero words the shifts and xors could produce nothing but zero, so one word is
    // forced to be non-zero.
    if ((r.s[0] | r.s[1] | r.s[2] | r.s[3]) == 0) r.s[0] = 1;
}

float Random::value() {
    // 23 random bits over [0, 2^23 - 1], so both 0 and 1 can come out.
    return static_cast<float>(NextU32() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The difference is taken in 64 bits because it can exceed int: from -2000000000 to 2000000000
    // it is 4000000000, which still fits the unsigned span.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + NextU32() % span);
}

}  // namespace engine
