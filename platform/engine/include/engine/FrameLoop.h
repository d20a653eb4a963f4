#pragma once
// The frame loop. One Step() runs, in order:
//   1. scene-load and bundle operations
//   2. Start of behaviours not yet started
//   3. fixed steps (FixedUpdate), as many as the scaled elapsed time asks (fixedDeltaTime 0.02 s)
//   4. Update, then LateUpdate
//   5. routines waiting for the next frame or for seconds
//   6. late-frame callbacks (e.g. UI rebuilds)
//   7. routines waiting for the end of the frame
//   8. destruction of what was destroyed during the frame
#include <functional>

namespace engine {

class FrameLoop {
  public:
    // Reads the clock and runs one frame.
    static void Step();
    // Application events, delivered at once to every active and enabled behaviour.
    static void Pause(bool paused);
    static void Focus(bool focused);
    // Delivers OnApplicationQuit; isQuitting() is true afterwards.
    static void Quit();
    static bool isQuitting();

    // Runs between the frame's routines and its end-of-frame routines, every frame, in order
    // of registration. Returns an id for RemoveLateFrameCallback.
    static int AddLateFrameCallback(std::function<void()> callback);
    static void RemoveLateFrameCallback(int id);
};

}  // namespace engine
