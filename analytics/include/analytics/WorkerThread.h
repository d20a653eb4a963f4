#pragma once
// One thread with its own stop signal. The socket manager's connect, receive, heartbeat and close
// bodies each run on one; pausing and waiting go through it, so that a stop request cuts every
// pause short, and destroying it stops and joins the thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Ostrel {

class WorkerThread {
  public:
    using Body = std::function<void(WorkerThread& self)>;

    // Starts body at once. An error escaping body ends the thread only.
    explicit WorkerThread(Body body);
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Stops and joins.
    ~WorkerThread();

    // From now on every pause and wait of this worker returns at once.
    void Stop();
    bool Stopping() const { return stopping_.load(); }
    // Whether body has returned.
    bool Finished() const { return finished_.load(); }

    // Sleeps d, or less when stopped; false when stopped.
    bool Pause(std::chrono::milliseconds d);

    // Pauses the calling thread: on a worker through that worker (a stop cuts it short), elsewhere a
    // plain sleep. A zero pause returns at once.
    static void PauseHere(std::chrono::milliseconds d);
    // Waits at most bound until done holds, checking each millisecond (a stop of the calling
    // worker ends the wait); whether it holds at the end.
    static bool WaitUntil(std::chrono::milliseconds bound, const std::function<bool()>& done);

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace Ostrel
