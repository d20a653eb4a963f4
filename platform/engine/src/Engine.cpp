/*
 * Gives tests a freshly reset world with a fixed random seed and screen size, and a virtual clock
 * that they advance before each frame.
 */
#include "engine/Engine.h"
#include "World.h"
#include "engine/Screen.h"

namespace engine {

std::shared_ptr<VirtualClock> ResetForTests() {
    auto clock = std::make_shared<VirtualClock>();
    auto& w = detail::World::Instance();
    w.Reset();
    w.InstallClock(clock);
    Random::InitState(0);
    Screen::SetResolution(1920, 1080);
    return clock;
}

void StepFrame(VirtualClock& clock, double seconds) {
    clock.Advance(seconds);
    FrameLoop::Step();
}

}  // namespace engine
