/*
 * Drives coroutine frames for behaviours: Start runs a new routine to its first wait, and Run
 * later resumes the entries whose recorded wait has come due. An entry owns its frame and ends in
 * two stages: stopped marks the wish to end, finished that the frame is gone. The two differ while
 * a routine is running, because a frame can't be destroyed from inside itself.
 */
#include "RoutineScheduler.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Debug.h"

namespace engine::detail {

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : list_) StopEntry(r.get());
}

void RoutineScheduler::StopAll() {
    for (auto& r : list_) StopEntry(r.get());
    list_.clear();
    nextId_ = 0;
    endPhases_ = 0;
}

RoutineRef RoutineScheduler::Start(Behaviour* owner, Routine routine, int frameCount, double time) {
    SceneObject* go = owner->sceneObject().Get();
    if (!go || !go->activeInHierarchy())
        throw common::InvalidOperationException("Routine couldn't be started because the scene object '" +
                                                owner->GetName() + "' is inactive!");
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = ++nextId_;
    entry->frame = frame;
    entry->owner = owner;
    // The routine may start others while it runs, which can move the vector's storage; the entry
    // is on the heap, so this pointer stays good.
    Entry* raw = entry.get();
    list_.push_back(std::move(entry));
    Resume(raw, frameCount, time);
    return RoutineRef{raw->id};
}

void RoutineScheduler::Resume(Entry* e, int frameCount, double time) {
    e->running = true;
    e->frame.resume();
    e->running = false;
    auto& promise = e->frame.promise();
    if (promise.error) {
        // A stopped routine's owner may already be gone, so the log gets no context then.
        const Object* context = e->stopped ? nullptr : e->owner->sceneObject().Get();
        LogWhatItThrows(
            "a routine", [&] { std::rethrow_exception(promise.error); }, [&] { return context; });
        promise.error = nullptr;
    }
    // A stop requested while the frame ran could only set the flag. With running false again,
    // StopEntry can now destroy the frame.
    if (e->stopped || e->frame.done()) {
        e->stopped = true;
        StopEntry(e);
        return;
    }
    e->wait = promise.wait;
    e->suspendFrame = frameCount;
    // Run raises endPhases_ before it resumes anything, so a routine that waits for the end of the
    // frame again during phase 5 records 5 and isn't due until phase 6.
    e->suspendEndPhase = endPhases_;
    e->resumeAt = time + promise.wait.seconds;
}

void RoutineScheduler::StopEntry(Entry* e) {
    e->stopped = true;
    if (e->running || e->finished) return;  // a running frame is destroyed once it yields
    e->finished = true;
    if (e->frame) e->frame.destroy();
    e->frame = {};
}

void RoutineScheduler::Stop(const Behaviour* owner, RoutineRef routine) {
    for (auto& r : list_)
        if (r->id == routine.id && r->owner == owner) StopEntry(r.get());
}

void RoutineScheduler::StopAllOf(const Behaviour* owner) {
    for (auto& r : list_)
        if (r->owner == owner && !r->finished) StopEntry(r.get());
}

void RoutineScheduler::Run(bool endOfFrame, int frameCount, double time) {
    if (endOfFrame) ++endPhases_;
    const std::size_t n = list_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry* e = list_[i].get();
        if (e->finished || e->stopped || e->running) continue;
        using K = WaitInstruction::Kind;
        // A wait for seconds also needs a later frame, so even 0 seconds gives up one frame. The
        // 1e-9 absorbs rounding in the summed times.
        bool due = false;
        if (endOfFrame)
            due = e->wait.kind == K::EndOfFrame && e->suspendEndPhase < endPhases_;
        else if (e->wait.kind == K::NextFrame)
            due = e->suspendFrame < frameCount;
        else if (e->wait.kind == K::Seconds)
            due = e->suspendFrame < frameCount && time + 1e-9 >= e->resumeAt;
        if (due) Resume(e, frameCount, time);
    }
    // Finished entries are erased only after the loop, which keeps its indices and the count n
    // valid.
    std::erase_if(list_, [](const auto& r) { return r->finished; });
}

}  // namespace engine::detail
