/*
 * Runs a body on its own thread and gives it sleeps that Stop cuts short. A thread-local pointer
 * tells PauseHere and WaitUntil whether they run on such a thread; elsewhere PauseHere sleeps
 * plainly. The destructor requests the stop and then joins, so it blocks until the body returns.
 */
#include "analytics/WorkerThread.h"

namespace Ostrel {

namespace {
thread_local WorkerThread* currentWorker = nullptr;
}  // namespace

WorkerThread::WorkerThread(Body body)
    : thread_([this, body = std::move(body)] {
          currentWorker = this;
          try {
              body(*this);
          } catch (...) {
              // an error raised by a log call or a callback in an error handler ends the thread only
          }
          currentWorker = nullptr;
          finished_ = true;
      }) {}

WorkerThread::~WorkerThread() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void WorkerThread::Stop() {
    {
        // Without the lock, the flag could change between a pause's check and its wait, and the
        // notification would be missed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    signal_.notify_all();
}

bool WorkerThread::Pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return !signal_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void WorkerThread::PauseHere(std::chrono::milliseconds d) {
    if (d.count() <= 0) return;
    if (currentWorker != nullptr)
        currentWorker->Pause(d);
    else
        std::this_thread::sleep_for(d);
}

bool WorkerThread::WaitUntil(std::chrono::milliseconds bound, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        // Asks once more, so a condition met during the last pause still counts.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        if (currentWorker != nullptr && currentWorker->Stopping()) return done();
        PauseHere(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Ostrel
