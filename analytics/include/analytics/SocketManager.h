#pragma once
// The tracking client's one TCP connection: connects on a thread of its own, sends framed records on
// the caller's thread, keeps the connection alive with a heartbeat thread, feeds received bytes to
// the packet reassembly on a receive thread, reconnects lazily and closes on a worker thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analytics/CONSTANT.h"
#include "analytics/OstrelReq.h"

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
    std::chrono::milliseconds closeWait{2000};  // how long the close worker waits for the loops to end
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

    void Connect_Main(int32_t threadId);
    bool CheckSocketState();
    bool SendMsg(const uint8_t* data, int32_t size);
    void CheckConnect();
    void Receive();
    void CloseWorker();

    template <class Record>
    bool SendFramed(Record& msg, uint8_t mainId, uint8_t subId, bool verbose,
                    const std::function<bool()>& claim);

    SocketPtr CurrentSocket() const;
    void HoldSocket(SocketPtr socket);
    // Lets go of socket (shut down, so that a blocked receive wakes); true when it was the held one,
    // which markClosed then also marks as lost (state Close) in the same step.
    bool ReleaseSocket(const SocketPtr& socket, bool markClosed);
    void ResendLaunchRecord();
    // Starts body on a new thread recorded for joining; finished ones are joined first.
    void Spawn(std::function<void()> body);
    // Starts loop on a new thread unless the one that running marks is still alive.
    void StartLoopOnce(std::atomic<bool>& running, std::string_view text, void (SocketManager::*loop)());
    void JoinAll();
    // Sleeps d, or less when the manager is being destroyed.
    void Pause(std::chrono::milliseconds d);
    // Waits, at most bound, until done holds (polled each millisecond); whether it holds at the end.
    bool WaitFor(std::chrono::milliseconds bound, const std::function<bool()>& done);

    std::atomic<SocketState> state{SocketState::Close};
    std::atomic<SocketStage> stage{SocketStage::READY};
    std::atomic<float> time{0.0f};
    std::atomic<bool> isClose{false};
    std::atomic<bool> receiveRunning{false};
    std::atomic<bool> checkRunning{false};
    std::atomic<int32_t> pendingAttempts{0};
    std::atomic<bool> closeDone{false};

    // Re-entrant: the connect thread holds it for the whole sequence and again in its launch resend.
    std::recursive_mutex locker_;

    mutable std::mutex socketMutex_;
    SocketPtr m_socket;

    std::mutex endpointMutex_;
    Endpoint current_;      // the last endpoint that connected: the reconnect target
    Endpoint willConnect_;  // the latest accepted Connect

    CbOnConnectReturn mOnConnectReturn;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex workersMutex_;
    std::vector<Worker> workers_;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    std::atomic<bool> stopping_{false};
};

}  // namespace Ostrel
