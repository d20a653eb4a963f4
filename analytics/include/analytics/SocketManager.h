#pragma once
// The tracking client's one TCP connection: connects on a thread of its own, sends framed records on
// the caller's thread, keeps the connection alive with a heartbeat thread, feeds received bytes to
// the packet reassembly on a receive thread, reconnects lazily and closes on a worker thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/CONSTANT.h"
#include "analytics/NetIo.h"
#include "analytics/OstrelReq.h"
#include "analytics/WorkerThread.h"

namespace Ostrel {

enum class SocketStage : int32_t {
    READY = 0,    // attempt started
    CREATE = 1,   // a new socket was created
    CONNECT = 2,  // connected
    OK = 3,       // threads started
    FAIL = 4,     // the attempt failed
};
// The stage's name, as the log shows it.
std::string_view StageName(SocketStage stage);

using CbOnConnectReturn = std::function<void(SocketStage phase)>;

// The manager's durations. The program keeps the defaults; tests shorten them (the counts and
// thresholds stay as they are).
struct SocketTimings {
    std::chrono::milliseconds sendPause{JsonMsg::CONSTANT::THREAD_SLEEP_TIME};  // before every send
    std::chrono::milliseconds cycle{100};       // one heartbeat or receive cycle
    std::chrono::milliseconds closeDelay{200};  // before the close worker acts
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds sendTimeout{5000};
    std::chrono::milliseconds closeWait{2000};    // how long the close worker waits for the loops to end
    std::chrono::milliseconds closePeerWait{50};  // how long the close waits for the peer to close
};

class SocketManager {
  public:
    // Heartbeat cycles count 0.1 each; the first cycle past this sends a heartbeat.
    static constexpr float HEART_BEAT_IDLE = 20.0f;
    static constexpr int32_t RECEIVE_CHUNK = JsonMsg::CONSTANT::MAX_MSG_LEN;

    // The one manager, created on first use; nothing when it could not be made.
    static SocketManager* Instance();
    // Destroys the manager (closing it and joining all its threads); the next Instance makes a fresh
    // one. For tests.
    static void ResetForTests();

    static SocketTimings Timings();
    static void SetTimings(const SocketTimings& timings);

    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;
    // Closes at once and joins every thread: connect attempts end within their time-out, the loops
    // within a cycle.
    ~SocketManager();

    // Whether the held socket reports connected.
    bool IsConnected() const;
    // Starts a connect attempt on a new thread. False when already connected, for an empty host, or
    // while the manager is being destroyed.
    bool Connect(std::string_view ip, int32_t port);
    // Frames and sends a launch or event record after the send pause; false when it did not go out
    // whole on a live connection (it is not queued). A claim, when given, has the last word: it runs
    // once the connection is found usable and before framing, and when it returns false nothing is
    // sent and the result is false.
    bool Send(JsonMsg::OstrelReq& msg, uint8_t mainId, uint8_t subId,
              const std::function<bool()>& claim = nullptr);
    bool SendHeartBeat(JsonMsg::HeartBeatReq& msg, uint8_t mainId, uint8_t subId);
    // Closes for good on a worker thread; a second call once that worker has begun is refused.
    void Close();
    // Waits, at most bound, until a close worker has finished; true when one has. For an orderly quit.
    bool WaitClosed(std::chrono::milliseconds bound);

  private:
    enum class SocketState : int32_t { Connect = 0, Connecting = 1, Close = 2 };

    // The held socket. Shared, so that a receive blocked on it keeps the descriptor alive until it
    // wakes: the descriptor is closed exactly once, when the last holder lets go.
    struct HeldSocket;
    using SocketPtr = std::shared_ptr<HeldSocket>;

    struct Endpoint {
        std::string host;
        int32_t port = 0;
        bool set = false;
    };

    SocketManager();

    // Claims the one attempt that may run when the latest has ended, in one step that also marks
    // the new one as started (READY); otherwise seen holds the stage of the attempt under way.
    bool ClaimEndedAttempt(SocketStage& seen);
    // Starts a connect thread for target; the caller holds the attempt's claim.
    bool StartAttempt(const Endpoint& target);

    // The connect thread: open, resolve, connect, then take the connection up.
    void Connect_Main(int32_t threadId, const Endpoint& target);
    SocketPtr OpenSocket();
    std::vector<sockaddr_in> Resolve(const Endpoint& target);
    void ConnectSocket(SocketPtr& sock, const std::vector<sockaddr_in>& addresses, const Endpoint& target);
    void OnConnected(const SocketPtr& sock, const Endpoint& target, uint64_t cancels);
    void ResendLaunchRecord();

    bool CheckSocketState();
    bool SendMsg(const uint8_t* data, int32_t size);
    void CheckConnect(WorkerThread& self);
    void Receive(WorkerThread& self);
    void CloseWorker(WorkerThread& self);

    template <class Record>
    bool SendFramed(Record& msg, uint8_t mainId, uint8_t subId, bool verbose,
                    const std::function<bool()>& claim);

    SocketPtr CurrentSocket() const;
    void HoldSocket(SocketPtr socket);
    // Lets go of socket (shut down, so that a blocked receive wakes); true when it was the held one,
    // which markClosed then also marks as lost (state Close) in the same step.
    bool ReleaseSocket(const SocketPtr& socket, bool markClosed);
    // Wakes the connect waiting on its peer, if any, and marks every attempt begun before this call
    // as cancelled; forGood (the manager's end) also cancels every later one.
    void CancelConnects(bool forGood = false);
    // Arms the cancel signal for an attempt that begins now: a cancel left from an earlier close
    // is taken back, unless it was for good. Returns the count of cancels so far, which the attempt
    // compares once it has connected.
    uint64_t ArmCancel();

    // Starts body on a worker of its own; finished workers are reaped first. False once the
    // manager is being destroyed.
    bool Spawn(WorkerThread::Body body);
    // Starts loop on a worker unless the one that running marks is still alive.
    void StartLoopOnce(std::atomic<bool>& running, std::string_view text,
                       void (SocketManager::*loop)(WorkerThread&));

    // Shared without a lock.
    std::atomic<SocketState> state{SocketState::Close};
    std::atomic<SocketStage> stage{SocketStage::READY};
    std::atomic<float> time{0.0f};
    std::atomic<bool> isClose{false};
    std::atomic<bool> receiveRunning_{false};
    std::atomic<bool> checkRunning_{false};
    std::atomic<bool> attemptStarted_{false};  // the first attempt has been claimed
    std::atomic<bool> closeDone_{false};

    // A socket send, the close's shutdown and release, and a connect handing its socket over.
    std::mutex lock_;

    mutable std::mutex socketMutex_;
    SocketPtr m_socket;

    std::mutex endpointMutex_;
    Endpoint current_;      // the last endpoint that connected: the reconnect target
    Endpoint willConnect_;  // the latest accepted Connect

    CbOnConnectReturn mOnConnectReturn;

    // Readable once the manager closes or is destroyed: a connect waiting on its peer gives up. A
    // close cancels the attempts under way, not those begun after it.
    Net::UniqueFd cancel_;
    std::mutex cancelMutex_;
    std::atomic<uint64_t> cancels_{0};  // written under cancelMutex_
    bool cancelledForGood_ = false;     // under cancelMutex_

    std::mutex workersMutex_;
    bool joining_ = false;  // the destructor has begun: nothing new starts
    std::vector<std::unique_ptr<WorkerThread>> workers_;
};

}  // namespace Ostrel
