/*
 * Passes frame steps, pause, focus and quit on to the World, and late-frame callbacks to its list.
 */
#include <engine/FrameLoop.h>

#include "World.h"

namespace engine {

using detail::World;

void FrameLoop::Step() {
    World::Get().Step();
}

void FrameLoop::Pause(bool paused) {
    World::Get().DeliverPause(paused);
}
void FrameLoop::Focus(bool focused) {
    World::Get().DeliverFocus(focused);
}
void FrameLoop::Quit() {
    World::Get().DeliverQuit();
}
bool FrameLoop::isQuitting() {
    return World::Get().isQuitting();
}

// Keep the id, as removal needs it. A callback added during the pass first runs in the next one.
int FrameLoop::AddLateFrameCallback(std::function<void()> callback) {
    return World::Get().lateFrame().Add(std::move(callback));
}

void FrameLoop::RemoveLateFrameCallback(int id) {
    World::Get().lateFrame().Remove(id);
}

}  // namespace engine
