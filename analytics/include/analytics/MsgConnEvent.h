#pragma once
// A static holder of a connect result with an auto-reset event: Set stores the result and wakes one
// waiter; the event unsignals itself as that waiter leaves. Kept for hosts that wait on a connect;
// the client itself does not use it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Ostrel {

class MsgConnEvent {
  public:
    MsgConnEvent() = delete;

    static bool ConnectOk();
    // Waits at most timeout milliseconds for the event; true when it was signalled (and is then
    // unsignalled again).
    static bool WaitOne(int timeout);
    // Stores the result, then signals.
    static void Set(bool connResult);
    // Unsignals, then clears the result.
    static void Reset();

  private:
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool mConnectOk = false;
    static inline bool signalled_ = false;
};

}  // namespace Ostrel
