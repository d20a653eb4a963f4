/*
 * An auto-reset event that carries a connection result: Set stores the result and wakes one
 * waiter, WaitOne consumes the signal, and ConnectOk reads the result without touching it.
 */
#include "analytics/MsgConnEvent.h"

namespace Ostrel {

bool MsgConnEvent::ConnectOk() {
    std::lock_guard lock(mutex_);
    return mConnectOk;
}

bool MsgConnEvent::WaitOne(int timeout) {
    std::unique_lock lock(mutex_);
    // A negative timeout becomes 0, which only tests the signal.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout < 0 ? 0 : timeout),
                           [] { return signalled_; }))
        return false;
    signalled_ = false;  // auto-reset: one waiter passes per signal
    return true;
}

void MsgConnEvent::Set(bool connResult) {
    {
        std::lock_guard lock(mutex_);
        mConnectOk = connResult;
        signalled_ = true;
    }
    changed_.notify_one();
}

void MsgConnEvent::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
    mConnectOk = false;
}

}  // namespace Ostrel
