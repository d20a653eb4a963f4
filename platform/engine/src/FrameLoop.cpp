/*
 * Passes frame steps, application events and late-frame callbacks on to the one World, and keeps
 * no state itself.
 */
#include "engine/FrameLoop.h"
#include "World.h"

namespace engine {

using detail::World;

void FrameLoop::Step() {
    World::Instance().Step();
}

void FrameLoop::Pause(bool paused) {
    World::Instance().DeliverPause(paused);
}
void FrameLoop::Focus(bool focused) {
    World::Instance().DeliverFocus(focused);
}
void FrameLoop::Quit() {
    World::Instance().DeliverQuit();
}
bool FrameLoop::isQuitting() {
    return World::Instance().isQuitting();
}

// The id returned is the one that RemoveLateFrameCallback takes.
int FrameLoop::AddLateFrameCallback(std::function<void()> callback) {
    return World::Instance().lateFrame().Add(std::move(callback));
}

void FrameLoop::RemoveLateFrameCallback(int id) {
    World::Instance().lateFrame().Remove(id);
}

}  // namespace engine
