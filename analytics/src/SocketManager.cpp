#include "analytics/SocketManager.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

#include "analytics/CommonFacade.h"
#include "analytics/CommonLogging.h"
#include "analytics/Framing.h"
#include "analytics/MsgPktManager.h"
#include "analytics/NetIo.h"

namespace Ostrel {

using JsonMsg::CONSTANT;

namespace {

std::atomic<SocketManager*> sInstance{nullptr};
constinit std::mutex locker;  // held only while the instance is made or dropped

constinit std::mutex timingsMutex;
constinit SocketTimings timings{};

std::atomic<int32_t> nextThreadId{1};

// Destroys the manager at process end, before the statics that its threads use.
struct InstanceHolder {
    ~InstanceHolder() { delete sInstance.exchange(nullptr); }
};

}  // namespace

std::string_view StageName(SocketStage stage) {
    switch (stage) {
        case SocketStage::READY:
            return "READY";
        case SocketStage::CREATE:
            return "CREATE";
        case SocketStage::CONNECT:
            return "CONNECT";
        case SocketStage::OK:
            return "OK";
        case SocketStage::FAIL:
            return "FAIL";
    }
    return "UNKNOWN";
}

struct SocketManager::HeldSocket {
    Net::UniqueFd fd;
    std::atomic<bool> connected{false};
    std::atomic<bool> shut{false};

    // Both directions, once; wakes a receive blocked on it. Returns the errno of a failure.
    int Shutdown() {
        connected = false;
        if (shut.exchange(true)) return 0;
        return ::shutdown(fd.get(), SHUT_RDWR) == 0 ? 0 : errno;
    }
};

SocketManager* SocketManager::Instance() {
    if (SocketManager* p = sInstance.load()) return p;
    std::lock_guard lock(locker);
    if (SocketManager* p = sInstance.load()) return p;
    // Made before the holder, so that both outlive the manager at process end.
    MsgPktManager::Singleton();
    static InstanceHolder holder;
    try {
        sInstance.store(new SocketManager());
    } catch (...) {
        return nullptr;
    }
    return sInstance.load();
}

void SocketManager::ResetForTests() {
    SocketManager* old = nullptr;
    {
        std::lock_guard lock(locker);
        old = sInstance.exchange(nullptr);
    }
    delete old;
}

SocketTimings SocketManager::Timings() {
    std::lock_guard lock(timingsMutex);
    return timings;
}

void SocketManager::SetTimings(const SocketTimings& t) {
    std::lock_guard lock(timingsMutex);
    timings = t;
}

SocketManager::SocketManager() {
    static const CbOnConnectReturn noOp = [](SocketStage) {};
    mOnConnectReturn = noOp;
    isClose = false;
}

SocketManager::~SocketManager() {
    stopping_ = true;
    { std::lock_guard lock(stopMutex_); }
    stopSignal_.notify_all();
    isClose = true;
    {
        std::lock_guard lock(locker_);
        if (SocketPtr sock = CurrentSocket()) ReleaseSocket(sock, false);
    }
    state = SocketState::Close;
    JoinAll();
}

SocketManager::SocketPtr SocketManager::CurrentSocket() const {
    std::lock_guard lock(socketMutex_);
    return m_socket;
}

void SocketManager::HoldSocket(SocketPtr socket) {
    std::lock_guard lock(socketMutex_);
    m_socket = std::move(socket);
}

bool SocketManager::ReleaseSocket(const SocketPtr& socket, bool markClosed) {
    if (!socket) return false;
    bool wasHeld = false;
    {
        std::lock_guard lock(socketMutex_);
        if (m_socket == socket) {
            m_socket.reset();
            wasHeld = true;
            // under the same lock, so that a connection made after this release is not marked closed
            if (markClosed) state = SocketState::Close;
        }
    }
    socket->Shutdown();
    return wasHeld;
}

bool SocketManager::IsConnected() const {
    SocketPtr sock = CurrentSocket();
    return sock && sock->connected;
}

void SocketManager::Spawn(std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(workersMutex_);
    std::erase_if(workers_, [](Worker& w) {
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    std::thread thread([done, body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // an error raised by a log call or the callback in an error handler ends the thread only
        }
        done->store(true);
    });
    workers_.push_back(Worker{std::move(thread), std::move(done)});
}

void SocketManager::StartLoopOnce(std::atomic<bool>& running, std::string_view text,
                                  void (SocketManager::*loop)()) {
    if (running.exchange(true)) return;  // the loop still running serves this connection
    Common::Log->Info(text);
    try {
        Spawn([this, &running, loop] {
            // The flag falls however the loop ends, a throwing host logger included, so that a later
            // connect starts a new thread.
            struct Ended {
                std::atomic<bool>& flag;
                ~Ended() { flag = false; }
            };
            // A connect that came up while the loop was ending found the flag still set and started
            // no other thread: this one serves it.
            do {
                const Ended ended{running};
                (this->*loop)();
            } while (!stopping_ && state == SocketState::Connect && !running.exchange(true));
        });
    } catch (...) {
        running = false;
        throw;
    }
}

void SocketManager::JoinAll() {
    for (;;) {
        std::vector<Worker> batch;
        {
            std::lock_guard lock(workersMutex_);
            batch.swap(workers_);
        }
        if (batch.empty()) return;
        for (Worker& w : batch) w.thread.join();
    }
}

void SocketManager::Pause(std::chrono::milliseconds d) {
    std::unique_lock lock(stopMutex_);
    stopSignal_.wait_for(lock, d, [this] { return stopping_.load(); });
}

bool SocketManager::WaitFor(std::chrono::milliseconds bound, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (stopping_ || std::chrono::steady_clock::now() >= deadline) return done();
        Pause(std::chrono::milliseconds(1));
    }
    return true;
}

bool SocketManager::Connect(std::string_view ip, int32_t port) {
    if (stopping_) return false;
    if (IsConnected()) {
        state = SocketState::Connect;
        Common::Log->Info("你已连接，请勿重复连接");
        return false;
    }
    if (ip.empty()) return false;
    {
        std::lock_guard lock(endpointMutex_);
        willConnect_ = Endpoint{std::string(ip), port, true};
    }
    const int32_t id = nextThreadId++;
    Common::Log->Info(">>Connect new thread[{0}]", id);
    ++pendingAttempts;
    try {
        Spawn([this, id] { Connect_Main(id); });
    } catch (...) {
        --pendingAttempts;
        throw;
    }
    return true;
}

void SocketManager::Connect_Main(int32_t threadId) {
    // Counted down after the lock is released, once the stage tells how the attempt ended.
    struct PendingGuard {
        std::atomic<int32_t>& n;
        ~PendingGuard() { --n; }
    } pending{pendingAttempts};
    std::lock_guard lock(locker_);

    stage = SocketStage::READY;
    Endpoint target;
    {
        std::lock_guard endpointLock(endpointMutex_);
        target = willConnect_;
    }

    // Whatever an error handler throws, the attempt ends as failed, so that a later send reconnects.
    auto failed = [this](auto&& logIt, bool callbackAtOk) {
        const SocketStage reached = stage;
        struct FailAtExit {
            std::atomic<SocketStage>& s;
            ~FailAtExit() { s = SocketStage::FAIL; }
        } fail{stage};
        logIt(reached);
        ReleaseSocket(CurrentSocket(), false);
        if (callbackAtOk || reached != SocketStage::OK) mOnConnectReturn(reached);
    };

    try {
        if (IsConnected()) {
            // An earlier attempt has connected meanwhile: connecting the same socket again would only
            // fail and drop that connection.
            state = SocketState::Connect;
            Common::Log->Info("你已连接，请勿重复连接");
            stage = SocketStage::OK;
            mOnConnectReturn(SocketStage::OK);
            return;
        }
        SocketPtr sock = CurrentSocket();
        if (!sock) {
            sock = std::make_shared<HeldSocket>();
            sock->fd = Net::NewTcpSocket();
            stage = SocketStage::CREATE;
            HoldSocket(sock);
        }
        std::vector<sockaddr_in> addresses = Net::ResolveIPv4(target.host);
        if (addresses.empty()) throw common::IndexOutOfRangeException();
        Common::Log->Info("Connect：" + Net::AddressText(addresses.front()) + ", original = " + target.host);
        state = SocketState::Connecting;

        const SocketTimings t = Timings();
        bool up = false;
        int error = 0;
        for (size_t i = 0; i < addresses.size() && !up; ++i) {
            if (i > 0) {
                // a socket whose connect failed is not tried again: the next address gets a fresh one
                auto fresh = std::make_shared<HeldSocket>();
                fresh->fd = Net::NewTcpSocket();
                ReleaseSocket(sock, false);
                HoldSocket(fresh);
                sock = std::move(fresh);
            }
            sockaddr_in address = addresses[i];
            address.sin_port = htons(static_cast<uint16_t>(target.port));
            up = Net::ConnectWithin(sock->fd.get(), address, t.connectTimeout);
            if (!up) error = errno;
        }
        if (!up) {
            errno = error;
            throw Net::SocketException::FromErrno("connect " + target.host + ":" +
                                                  std::to_string(target.port));
        }
        Net::SetSendTimeout(sock->fd.get(), t.sendTimeout);
        sock->connected = true;
        // A partial packet of an earlier connection must not prefix this stream.
        MsgPktManager::Singleton().ClearAll();

        ResendLaunchRecord();

        state = SocketState::Connect;
        stage = SocketStage::CONNECT;
        {
            std::lock_guard endpointLock(endpointMutex_);
            current_ = target;
        }
        Common::Log->Info("Connect Success");
        StartLoopOnce(receiveRunning, "开启receiveThread线程", &SocketManager::Receive);
        StartLoopOnce(checkRunning, "开启checkThread线程", &SocketManager::CheckConnect);
        stage = SocketStage::OK;
        mOnConnectReturn(SocketStage::OK);
    } catch (const Net::SocketException& e) {
        failed(
            [&](SocketStage reached) {
                Common::Log->Exception(">>SocketException(thread[{0}]), stage = {1}: ", e, threadId,
                                       StageName(reached));
            },
            false);
    } catch (const std::exception& e) {
        failed(
            [&](SocketStage reached) {
                Common::Log->Exception(">>Exception(thread[{0}]), stage = {1}: ", e, threadId,
                                       StageName(reached));
            },
            true);
    }
}

void SocketManager::ResendLaunchRecord() {
    if (!IsConnected()) return;
    Common::detail::LaunchSlot::Record record = Common::LaunchInfo.ClaimUnsent();
    if (!record) return;
    Common::detail::LaunchSend send{Common::LaunchInfo, record, true};
    send.sent = Send(*record, CONSTANT::ID_MAIN_SEND, CONSTANT::ID_SUB_LAUNCH);
}

bool SocketManager::CheckSocketState() {
    if (isClose) {
        Common::Log->Info("已经退出");
        return false;
    }
    if (IsConnected()) state = SocketState::Connect;
    if (state == SocketState::Connect) return true;

    const SocketStage st = stage;
    // One attempt at a time: a second one would find the first one's socket and spoil it.
    if ((st == SocketStage::OK || st == SocketStage::FAIL) && pendingAttempts == 0) {
        Common::Log->Info("重新连接");
        Endpoint target;
        {
            std::lock_guard lock(endpointMutex_);
            // Before any connect has succeeded, the endpoint that the host asked for.
            target = current_.set ? current_ : willConnect_;
        }
        if (target.set) Connect(target.host, target.port);
        return false;
    }
    Common::Log->Info("正在连接 {0}", StageName(st));
    return false;
}

template <class Record>
bool SocketManager::SendFramed(Record& msg, uint8_t mainId, uint8_t subId, bool verbose,
                               const std::function<bool()>& claim) {
    Pause(Timings().sendPause);
    if (!CheckSocketState()) return false;
    if (claim && !claim()) return false;
    Framing::SendBuffer buffer;
    const uint16_t length = Framing::Frame(msg, mainId, subId, buffer);
    if (verbose)
        Common::Log->Verbose("Send| SendHeartBeat start");
    else
        Common::Log->Info("Send| start");
    if (!SendMsg(buffer.data(), length)) return false;
    const common::Value text = common::Value::Snapshot(msg);
    if (verbose)
        Common::Log->Verbose("Send| {0}", text);
    else
        Common::Log->Info("Send| {0}", text);
    return true;
}

bool SocketManager::Send(JsonMsg::OstrelReq& msg, uint8_t mainId, uint8_t subId,
                         const std::function<bool()>& claim) {
    return SendFramed(msg, mainId, subId, false, claim);
}

bool SocketManager::SendHeartBeat(JsonMsg::HeartBeatReq& msg, uint8_t mainId, uint8_t subId) {
    return SendFramed(msg, mainId, subId, true, nullptr);
}

bool SocketManager::SendMsg(const uint8_t* data, int32_t size) {
    SocketPtr sock = CurrentSocket();
    if (!sock || !sock->connected) return false;
    std::lock_guard lock(locker_);
    if (!sock->connected) return false;  // closed while this send waited for the lock
    try {
        Net::SendAll(sock->fd.get(), std::span<const uint8_t>(data, static_cast<size_t>(size)));
        return true;
    } catch (const Net::SocketException& e) {
        // the next attempt starts with a fresh socket
        ReleaseSocket(sock, true);
        Common::Log->Exception("Send SocketException", e);
    } catch (const std::exception& e) {
        ReleaseSocket(sock, true);
        Common::Log->Exception("Send Exception", e);
    }
    return false;
}

void SocketManager::CheckConnect() {
    const auto cycle = Timings().cycle;
    while (state == SocketState::Connect && !stopping_) {
        try {
            float read = time.load();
            if (read > HEART_BEAT_IDLE) {
                Common::Log->Verbose("send heart beat...");
                SendHeartBeat(Common::HeartBeatReqMsg, CONSTANT::ID_MAIN_SEND, CONSTANT::ID_SUB_HEART_BEAT);
                time = 0.0f;
                read = 0.0f;
            }
            // A receipt that reset the counter meanwhile wins over this step.
            float expected = read;
            time.compare_exchange_strong(expected, read + 0.1f);
        } catch (const std::exception& e) {
            Common::Log->Exception("CheckConnect exp...", e);
            time = 0.0f;
            // Closed for good, socket included: a connection left held would read as connected again
            // at the next send, with neither loop left to serve it.
            if (!ReleaseSocket(CurrentSocket(), true)) state = SocketState::Close;
            break;
        }
        Pause(cycle);
    }
    time = 0.0f;
}

void SocketManager::Receive() {
    const auto cycle = Timings().cycle;
    std::vector<uint8_t> buffer(RECEIVE_CHUNK);
    while (state == SocketState::Connect && !stopping_) {
        SocketPtr sock = CurrentSocket();
        if (sock && sock->connected) {
            try {
                const ssize_t n = ::recv(sock->fd.get(), buffer.data(), buffer.size(), 0);
                if (n > 0) {
                    MsgPktManager& packets = MsgPktManager::Singleton();
                    packets.Append(std::span<const uint8_t>(buffer).first(static_cast<size_t>(n)),
                                   static_cast<int32_t>(n));
                    packets.Unpack();
                    Common::Log->Verbose("Recevie msg success, reset heart beat timer!");
                    time = 0.0f;
                } else if (n == 0) {
                    // The peer has closed: the connection is lost, so the next send reconnects.
                    ReleaseSocket(sock, true);
                } else if (errno != EINTR) {
                    throw Net::SocketException::FromErrno("recv");
                }
            } catch (const std::exception& e) {
                // A socket released meanwhile was shut down on purpose; only the held one counts. Any
                // other error (a log call's, say) ends the connection the same way, so that the next
                // send reconnects and a new receive thread serves it.
                if (ReleaseSocket(sock, true)) Common::Log->Exception(">>Recevie exception...", e);
                break;
            }
        }
        Pause(cycle);
    }
}

void SocketManager::Close() {
    if (isClose) {
        Common::Log->Info("SocketManager Close 请勿重复调用");
        return;
    }
    Spawn([this] { CloseWorker(); });
}

void SocketManager::CloseWorker() {
    Pause(Timings().closeDelay);
    isClose = true;
    {
        std::lock_guard lock(locker_);
        if (SocketPtr sock = CurrentSocket()) {
            if (sock->connected) {
                if (const int error = sock->Shutdown(); error != 0 && error != ENOTCONN) {
                    errno = error;
                    Common::Log->Exception("Scoket colse exp", Net::SocketException::FromErrno("shutdown"));
                }
            }
            time = 0.0f;
            // also a socket that no longer reports connected: nothing would release it later
            ReleaseSocket(sock, false);
        }
    }
    state = SocketState::Close;
    // The loops end at their next cycle; a receive blocked on the socket was woken by the shutdown.
    WaitFor(Timings().closeWait, [this] { return !receiveRunning && !checkRunning; });
    Common::Log->Info("全部关闭");
    closeDone = true;
}

bool SocketManager::WaitClosed(std::chrono::milliseconds bound) {
    return WaitFor(bound, [this] { return closeDone.load(); });
}

}  // namespace Ostrel
