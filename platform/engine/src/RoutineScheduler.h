#pragma once
// The running routines: their frames, what each waits for, and their owners.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine {
class Behaviour;
}

namespace engine::detail {

class RoutineScheduler {
  public:
    ~RoutineScheduler();

    // Runs the routine to its first wait; frameCount and time are the frame's, for its wait.
    RoutineRef Start(Behaviour* owner, Routine routine, int frameCount, double time);
    void Stop(const Behaviour* owner, RoutineRef routine);
    void StopAllOf(const Behaviour* owner);
    void StopAll();
    // Resumes those that are due: those waiting for the next frame or for seconds, or (with
    // endOfFrame) those waiting for the end of the frame.
    void Run(bool endOfFrame, int frameCount, double time);

  private:
    struct Entry {
        std::uint64_t id = 0;
        Routine::Handle frame;
        Behaviour* owner = nullptr;
        WaitInstruction wait;
        int suspendFrame = 0;
        std::uint64_t suspendEndPhase = 0;
        double resumeAt = 0;
        bool running = false;
        bool stopped = false;
        bool finished = false;
    };
    void Resume(Entry* e, int frameCount, double time);
    static void StopEntry(Entry* e);

    std::vector<std::unique_ptr<Entry>> list_;
    std::uint64_t nextId_ = 0;
    std::uint64_t endPhases_ = 0;
};

}  // namespace engine::detail
