// Lock order. A thread that holds one of these may take only those listed after it:
//   1. lock_         a socket send, the close's shutdown and release, a connect handing its socket over
//   2. socketMutex_  the held socket handle
// Taken with no other lock of the manager held: locker (the instance), timingsMutex,
// endpointMutex_, workersMutex_, cancelMutex_, each worker's own, and the launch slot's and packet manager's.
// Nothing waits while holding one (a connect waits on its peer with none held), and nothing is
// logged while holding one: the host's logger may call back into the client.
#include "analytics/SocketManager.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <exception>

#include "analytics/CommonFacade.h"
#include "analytics/CommonLogging.h"
#include "analytics/Framing.h"
#include "analytics/MsgPktManager.h"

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
    // The sending direction only: the peer sees the end of the stream, and what it still sends can
    // be read. Returns the errno of a failure.
    int ShutdownWrite() { return ::shutdown(fd.get(), SHUT_WR) == 0 ? 0 : errno; }
    // The peer has closed its side and everything it sent has been read.
    bool PeerClosed() const {
        pollfd p{fd.get(), POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        int unread = 0;
        return ::ioctl(fd.get(), FIONREAD, &unread) == 0 && unread == 0;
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

SocketManager::SocketManager() : cancel_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!cancel_) throw Net::SocketException::FromErrno("eventfd");
    static const CbOnConnectReturn noOp = [](SocketStage) {};
    mOnConnectReturn = noOp;
    isClose = false;
}

SocketManager::~SocketManager() {
    {
        std::lock_guard lock(workersMutex_);
        joining_ = true;
    }
    isClose = true;
    CancelConnects(true);
    {
        std::lock_guard lock(lock_);
        if (SocketPtr sock = CurrentSocket()) ReleaseSocket(sock, false);
    }
    state = SocketState::Close;
    // Stop every worker first, so that none waits out a pause while another is joined.
    std::vector<std::unique_ptr<WorkerThread>> all;
    {
        std::lock_guard lock(workersMutex_);
        all.swap(workers_);
    }
    for (auto& w : all) w->Stop();
    all.clear();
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

void SocketManager::CancelConnects(bool forGood) {
    std::lock_guard lock(cancelMutex_);
    if (forGood) cancelledForGood_ = true;
    ++cancels_;
    const uint64_t one = 1;
    if (::write(cancel_.get(), &one, sizeof one) < 0) {
        // the counter is already far from zero: it stays readable either way
    }
}

uint64_t SocketManager::ArmCancel() {
    std::lock_guard lock(cancelMutex_);
    if (!cancelledForGood_) {
        // Attempts run one at a time, so a pending cancel was meant for one that has ended.
        uint64_t pending = 0;
        if (::read(cancel_.get(), &pending, sizeof pending) < 0) {
            // nothing pending: the counter is zero already
        }
    }
    return cancels_.load();
}

bool SocketManager::IsConnected() const {
    // read under the lock that guards the handle, without taking a share of the socket
    std::lock_guard lock(socketMutex_);
    return m_socket && m_socket->connected;
}

bool SocketManager::Spawn(WorkerThread::Body body) {
    std::vector<std::unique_ptr<WorkerThread>> finished;
    {
        std::lock_guard lock(workersMutex_);
        if (joining_) return false;
        for (auto& w : workers_)
            if (w->Finished()) finished.push_back(std::move(w));
        std::erase(workers_, nullptr);
        workers_.push_back(std::make_unique<WorkerThread>(std::move(body)));
    }
    return true;  // the finished ones are joined here, outside the lock
}

void SocketManager::StartLoopOnce(std::atomic<bool>& running, std::string_view text,
                                  void (SocketManager::*loop)(WorkerThread&)) {
    if (running.exchange(true)) return;  // the loop still running serves this connection
    try {
        Common::Log->Info(text);
    } catch (...) {
        running = false;
        throw;
    }
    const bool started = Spawn([this, &running, loop](WorkerThread& self) {
        // The flag falls however the loop ends, a throwing host logger included, so that a later
        // connect starts a new thread.
        struct Ended {
            std::atomic<bool>& flag;
            ~Ended() { flag = false; }
        };
        // A connect that came up while the loop was ending found the flag still set and started no
        // other thread: this one serves it.
        do {
            const Ended ended{running};
            (this->*loop)(self);
        } while (!self.Stopping() && state == SocketState::Connect && !running.exchange(true));
    });
    if (!started) running = false;
}

bool SocketManager::ClaimEndedAttempt(SocketStage& seen) {
    SocketStage st = stage.load();
    while (st == SocketStage::OK || st == SocketStage::FAIL) {
        if (stage.compare_exchange_weak(st, SocketStage::READY)) return true;
    }
    seen = st;
    return false;
}

bool SocketManager::Connect(std::string_view ip, int32_t port) {
    if (IsConnected()) {
        state = SocketState::Connect;
        Common::Log->Info("你已连接，请勿重复连接");
        return false;
    }
    if (ip.empty()) return false;
    // One attempt at a time: a second one would find the first one's socket and spoil it.
    SocketStage seen = SocketStage::READY;
    if (attemptStarted_.exchange(true) && !ClaimEndedAttempt(seen)) return false;
    const Endpoint target{std::string(ip), port, true};
    {
        std::lock_guard lock(endpointMutex_);
        willConnect_ = target;
    }
    return StartAttempt(target);
}

bool SocketManager::StartAttempt(const Endpoint& target) {
    // Whatever happens here, an attempt that never starts gives its claim back.
    try {
        const int32_t id = nextThreadId++;
        Common::Log->Info(">>Connect new thread[{0}]", id);
        if (Spawn([this, id, target](WorkerThread&) { Connect_Main(id, target); })) return true;
    } catch (...) {
        stage = SocketStage::FAIL;
        throw;
    }
    stage = SocketStage::FAIL;
    return false;
}

void SocketManager::Connect_Main(int32_t threadId, const Endpoint& target) {
    stage = SocketStage::READY;
    const uint64_t cancels = ArmCancel();

    // Whatever an error handler throws, the attempt ends as failed, so that a later send reconnects.
    auto failed = [this](auto&& logIt, bool callbackAtOk) {
        const SocketStage reached = stage;
        struct FailAtExit {
            std::atomic<SocketStage>& s;
            ~FailAtExit() { s = SocketStage::FAIL; }
        } fail{stage};
        ReleaseSocket(CurrentSocket(), false);
        logIt(reached);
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
        SocketPtr sock = OpenSocket();
        const std::vector<sockaddr_in> addresses = Resolve(target);
        ConnectSocket(sock, addresses, target);
        OnConnected(sock, target, cancels);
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

SocketManager::SocketPtr SocketManager::OpenSocket() {
    SocketPtr sock = CurrentSocket();
    if (!sock) {
        sock = std::make_shared<HeldSocket>();
        sock->fd = Net::NewTcpSocket();
        stage = SocketStage::CREATE;
        HoldSocket(sock);
    }
    return sock;
}

std::vector<sockaddr_in> SocketManager::Resolve(const Endpoint& target) {
    std::vector<sockaddr_in> addresses = Net::ResolveIPv4(target.host);
    if (addresses.empty()) throw common::IndexOutOfRangeException();
    if (Common::Logs(EM_LOG_LEVEL::INFO))
        Common::Log->Info("Connect：" + Net::AddressText(addresses.front()) + ", original = " + target.host);
    state = SocketState::Connecting;
    return addresses;
}

void SocketManager::ConnectSocket(SocketPtr& sock, const std::vector<sockaddr_in>& addresses,
                                  const Endpoint& target) {
    const auto timeout = Timings().connectTimeout;
    int error = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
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
        // Waits on the peer with no lock held; a close or the manager's end cuts the wait short.
        if (Net::ConnectWithin(sock->fd.get(), address, timeout, cancel_.get())) return;
        error = errno;
        if (error == ECANCELED) break;
    }
    errno = error;
    throw Net::SocketException::FromErrno("connect " + target.host + ":" + std::to_string(target.port));
}

void SocketManager::OnConnected(const SocketPtr& sock, const Endpoint& target, uint64_t cancels) {
    Net::SetSendTimeout(sock->fd.get(), Timings().sendTimeout);
    // A partial packet of an earlier connection must not prefix this stream.
    MsgPktManager::Singleton().ClearAll();
    {
        // Either the close sees this connection and shuts it down, or this sees the close. A close
        // that came before this attempt began leaves it alone: what it connects sends nothing.
        std::lock_guard lock(lock_);
        if (cancels_.load() != cancels || CurrentSocket() != sock) {
            errno = ECANCELED;
            throw Net::SocketException::FromErrno("connect " + target.host + ":" +
                                                  std::to_string(target.port));
        }
        sock->connected = true;
        state = SocketState::Connect;
    }

    ResendLaunchRecord();

    state = SocketState::Connect;
    stage = SocketStage::CONNECT;
    {
        std::lock_guard lock(endpointMutex_);
        current_ = target;
    }
    Common::Log->Info("Connect Success");
    StartLoopOnce(receiveRunning_, "开启receiveThread线程", &SocketManager::Receive);
    StartLoopOnce(checkRunning_, "开启checkThread线程", &SocketManager::CheckConnect);
    stage = SocketStage::OK;
    mOnConnectReturn(SocketStage::OK);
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

    SocketStage seen = SocketStage::READY;
    if (ClaimEndedAttempt(seen)) {
        Endpoint target;
        {
            std::lock_guard lock(endpointMutex_);
            // Before any connect has succeeded, the endpoint that the host asked for.
            target = current_.set ? current_ : willConnect_;
        }
        try {
            Common::Log->Info("重新连接");
        } catch (...) {
            stage = SocketStage::FAIL;
            throw;
        }
        StartAttempt(target);
        return false;
    }
    Common::Log->Info("正在连接 {0}", StageName(seen));
    return false;
}

template <class Record>
bool SocketManager::SendFramed(Record& msg, uint8_t mainId, uint8_t subId, bool verbose,
                               const std::function<bool()>& claim) {
    WorkerThread::PauseHere(Timings().sendPause);
    if (!CheckSocketState()) return false;
    if (claim && !claim()) return false;
    Framing::SendBuffer buffer;
    const uint16_t length = Framing::Place(msg, mainId, subId, buffer);
    if (verbose)
        Common::Log->Verbose("Send| SendHeartBeat start");
    else
        Common::Log->Info("Send| start");
    Framing::MaskPacket(buffer, length);
    if (!SendMsg(buffer.data(), length)) return false;
    // The record's text is taken only when the line passes the threshold.
    if (Common::Logs(verbose ? EM_LOG_LEVEL::VERBOSE : EM_LOG_LEVEL::INFO)) {
        const common::Value text = common::Value::Snapshot(msg);
        if (verbose)
            Common::Log->Verbose("Send| {0}", text);
        else
            Common::Log->Info("Send| {0}", text);
    }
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
    std::exception_ptr error;
    {
        std::lock_guard lock(lock_);
        if (!sock->connected) return false;  // closed while this send waited for the lock
        try {
            Net::SendAll(sock->fd.get(), std::span<const uint8_t>(data, static_cast<size_t>(size)));
            return true;
        } catch (const std::exception&) {
            // the next attempt starts with a fresh socket
            ReleaseSocket(sock, true);
            error = std::current_exception();
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const Net::SocketException& e) {
        Common::Log->Exception("Send SocketException", e);
    } catch (const std::exception& e) {
        Common::Log->Exception("Send Exception", e);
    }
    return false;
}

void SocketManager::CheckConnect(WorkerThread& self) {
    const auto cycle = Timings().cycle;
    while (state == SocketState::Connect && !self.Stopping()) {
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
        self.Pause(cycle);
    }
    time = 0.0f;
}

void SocketManager::Receive(WorkerThread& self) {
    const auto cycle = Timings().cycle;
    std::vector<uint8_t> buffer(RECEIVE_CHUNK);
    while (state == SocketState::Connect && !self.Stopping()) {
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
        self.Pause(cycle);
    }
}

void SocketManager::Close() {
    if (isClose) {
        Common::Log->Info("SocketManager Close 请勿重复调用");
        return;
    }
    Spawn([this](WorkerThread& self) { CloseWorker(self); });
}

void SocketManager::CloseWorker(WorkerThread& self) {
    const SocketTimings t = Timings();
    self.Pause(t.closeDelay);
    isClose = true;
    CancelConnects();
    int error = 0;
    if (SocketPtr sock = CurrentSocket()) {
        bool wasConnected = false;
        {
            std::lock_guard lock(lock_);
            wasConnected = sock->connected;
            if (wasConnected) error = sock->ShutdownWrite();
        }
        // The peer sees the end of the stream; what it still sends before closing is read.
        if (wasConnected && error == 0)
            WorkerThread::WaitUntil(t.closePeerWait,
                                    [&] { return sock->PeerClosed() || CurrentSocket() != sock; });
        {
            std::lock_guard lock(lock_);
            time = 0.0f;
            // also a socket that no longer reports connected: nothing would release it later
            ReleaseSocket(sock, false);
        }
    }
    if (error != 0 && error != ENOTCONN) {
        errno = error;
        Common::Log->Exception("Scoket colse exp", Net::SocketException::FromErrno("shutdown"));
    }
    state = SocketState::Close;
    // The loops end at their next cycle; a receive blocked on the socket was woken by the shutdown.
    WorkerThread::WaitUntil(t.closeWait, [this] { return !receiveRunning_ && !checkRunning_; });
    Common::Log->Info("全部关闭");
    closeDone_ = true;
}

bool SocketManager::WaitClosed(std::chrono::milliseconds bound) {
    return WorkerThread::WaitUntil(bound, [this] { return closeDone_.load(); });
}

}  // namespace Ostrel
