#include "collector/Collector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "analytics/Framing.h"
#include "analytics/MsgRingQueue.h"
#include "analytics/Packer.h"
#include "analytics/TextUtils.h"
#include "common/Format.h"

namespace collector {

using Ostrel::ByteArray;
using Ostrel::Framing;
using Ostrel::JsonMsg::CONSTANT;
namespace Net = Ostrel::Net;

namespace {

constexpr struct {
    Mode mode;
    std::string_view name;
} kModes[] = {
    {Mode::Normal, "normal"},   {Mode::Refuse, "refuse"},          {Mode::CloseAtOnce, "close"},
    {Mode::Garbage, "garbage"}, {Mode::LongLength, "long-length"}, {Mode::ShortLength, "short-length"},
    {Mode::Split, "split"},     {Mode::Silent, "silent"},
};

// The launch and event record body, read in wire order; texts behind their 16-bit lengths.
class RecordBody : public Ostrel::Packer {
    OSTREL_TYPE(RecordBody, "Collector")

  public:
    uint16_t channel = 0;
    int32_t uid = 0;
    int32_t platform = 0;
    ByteArray eventId, mac, deviceModel, deviceSystem, clientVersion, ip, extra;

  protected:
    void unpackMsgBody() override {
        Text(eventId);
        unpackField(channel);
        unpackField(uid);
        unpackField(platform);
        Text(mac);
        Text(deviceModel);
        Text(deviceSystem);
        Text(clientVersion);
        Text(ip);
        Text(extra);
    }

  private:
    void Text(ByteArray& text) {
        uint16_t len = 0;
        unpackField(len);
        text.assign(len, 0);
        // stops at the buffer's end; DecodeRecord then finds the cursor off the body's end
        unpackField(std::span<uint8_t>(text), static_cast<int32_t>(len));
    }
};

// The reply body: the fixed 11 bytes, then the JSON status.
class ReplyBody : public Ostrel::Packer {
    OSTREL_TYPE(ReplyBody, "Collector")

  public:
    ByteArray json;

  protected:
    void packMsgBody() override {
        packField(uint8_t{1});   // msgType
        packField(uint16_t{0});  // msgId
        packField(uint16_t{0});  // kind
        packField(uint16_t{0});  // sourceId
        packField(uint8_t{0});   // index
        packField(uint8_t{1});   // count
        packField(static_cast<int16_t>(json.size()));
        packField(std::span<const uint8_t>(json));
    }
};

std::string Gbk(const ByteArray& bytes) {
    return Ostrel::Utils::GBKBytesToUtf8String(bytes);
}

bool IsLoopback(const std::string& address) {
    in_addr a{};
    return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

struct Collector::Client {
    Net::UniqueFd fd;
    Ostrel::MsgRingQueue ring{4 * CONSTANT::MAX_MSG_LEN};
};

std::optional<Mode> ParseMode(std::string_view name) {
    for (const auto& m : kModes)
        if (m.name == name) return m.mode;
    return std::nullopt;
}

std::string_view ModeName(Mode mode) {
    for (const auto& m : kModes)
        if (m.mode == mode) return m.name;
    return "?";
}

std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (i + 1 >= args.size()) {
            error = "missing value after " + std::string(arg);
            return std::nullopt;
        }
        const std::string_view value = args[++i];
        if (arg == "--port") {
            if (!ParseNumber(value, options.port)) {
                error = "bad port: " + std::string(value);
                return std::nullopt;
            }
        } else if (arg == "--bind") {
            options.bind = std::string(value);
            if (!IsLoopback(options.bind)) {
                error = "only a loopback address can be bound: " + options.bind;
                return std::nullopt;
            }
        } else if (arg == "--mode") {
            const auto mode = ParseMode(value);
            if (!mode) {
                error = "unknown mode: " + std::string(value);
                return std::nullopt;
            }
            options.mode = *mode;
        } else if (arg == "--chunk") {
            if (!ParseNumber(value, options.chunk) || options.chunk < 1 ||
                options.chunk > CONSTANT::MAX_MSG_LEN) {
                error = "bad chunk size: " + std::string(value);
                return std::nullopt;
            }
        } else {
            error = "unknown option: " + std::string(arg);
            return std::nullopt;
        }
    }
    return options;
}

std::optional<Record> DecodeRecord(uint8_t mainId, uint8_t subId, std::span<const uint8_t> body) {
    Record record;
    record.mainId = mainId;
    record.subId = subId;
    if (subId == CONSTANT::ID_SUB_HEART_BEAT) {
        if (body.size() != 1) return std::nullopt;
        record.kind = "heartbeat";
        return record;
    }
    if (subId != CONSTANT::ID_SUB_LAUNCH && subId != CONSTANT::ID_SUB_BR) return std::nullopt;
    record.kind = subId == CONSTANT::ID_SUB_LAUNCH ? "launch" : "event";
    RecordBody decoded;
    try {
        decoded.Unpack(body, static_cast<int32_t>(body.size()), 0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // the lengths must account for the body exactly
    if (decoded.Cursor() != static_cast<int32_t>(body.size())) return std::nullopt;
    record.eventId = Gbk(decoded.eventId);
    record.mac = Gbk(decoded.mac);
    record.channel = decoded.channel;
    record.uid = decoded.uid;
    record.platform = decoded.platform;
    record.deviceModel = Gbk(decoded.deviceModel);
    record.deviceSystem = Gbk(decoded.deviceSystem);
    record.clientVersion = Gbk(decoded.clientVersion);
    record.ip = Gbk(decoded.ip);
    record.extra = Gbk(decoded.extra);
    return record;
}

std::string DescribeRecord(const Record& r) {
    if (r.kind == "heartbeat") return "collector: heartbeat";
    return common::Format(
        "collector: {0} eventId={1} machine={2} channel={3} uid={4} platform={5} model={6} system={7} "
        "version={8} ip={9} extra={10}",
        r.kind, r.eventId, r.mac, r.channel, r.uid, r.platform, r.deviceModel, r.deviceSystem,
        r.clientVersion, r.ip, r.extra);
}

std::vector<uint8_t> ReplyPacket(uint8_t mainId, uint8_t subId, int32_t status) {
    ReplyBody body;
    const std::string json = "{\"status\":" + std::to_string(status) + "}";
    body.json.assign(json.begin(), json.end());
    Framing::SendBuffer buffer;
    const uint16_t length = Framing::Frame(body, mainId, subId, buffer);
    return {buffer.begin(), buffer.begin() + length};
}

Collector::Collector(Options options, Printer print)
    : options_(std::move(options)), print_(std::move(print)) {
    if (!print_) {
        print_ = [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        };
    }
}

Collector::~Collector() {
    Stop();
}

uint16_t Collector::Start() {
    if (!IsLoopback(options_.bind))
        throw Net::SocketException("only a loopback address can be bound: " + options_.bind, EINVAL);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw Net::SocketException::FromErrno("pipe");
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);

    listener_ = Net::NewTcpSocket();
    const int one = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    ::inet_pton(AF_INET, options_.bind.c_str(), &address.sin_addr);
    if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw Net::SocketException::FromErrno("bind " + options_.bind + ":" + std::to_string(options_.port));
    // Refusing: the port stays bound, so nobody else takes it, but nothing listens on it.
    if (options_.mode != Mode::Refuse && ::listen(listener_.get(), 16) != 0)
        throw Net::SocketException::FromErrno("listen");
    socklen_t len = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &len);
    port_ = ntohs(address.sin_port);
    Print(common::Format("collector: listening on {0}:{1} mode={2}", options_.bind, port_,
                         ModeName(options_.mode)));
    return port_;
}

void Collector::RunInBackground() {
    background_ = std::thread([this] { Run(); });
}

constexpr char kStop = 's';
constexpr char kDrop = 'd';

void Collector::Wake(char command) noexcept {
    if (wakeWrite_) [[maybe_unused]]
        const ssize_t n = ::write(wakeWrite_.get(), &command, 1);
}

void Collector::RequestStop() noexcept {
    Wake(kStop);
}

void Collector::DropConnections() noexcept {
    Wake(kDrop);
}

void Collector::Stop() {
    RequestStop();
    if (background_.joinable()) background_.join();
    clients_.clear();
}

void Collector::Print(const std::string& line) {
    print_(line);
}

void Collector::Run() {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakeRead_.get(), POLLIN, 0});
        if (options_.mode != Mode::Refuse) fds.push_back({listener_.get(), POLLIN, 0});
        const size_t firstClient = fds.size();
        for (const auto& c : clients_) fds.push_back({c->fd.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            Print(std::string("collector: poll failed: ") + std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) {
            char buffer[16];
            const ssize_t n = ::read(wakeRead_.get(), buffer, sizeof buffer);
            const std::string_view commands(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            if (commands.find(kDrop) != std::string_view::npos) {
                clients_.clear();
                Print("collector: connections dropped");
            }
            if (commands.find(kStop) != std::string_view::npos) {
                Print("collector: stopped");
                return;
            }
            continue;
        }
        // Clients first, while their positions still match.
        for (size_t i = fds.size(); i-- > firstClient;) {
            if (fds[i].revents == 0) continue;
            Client& client = *clients_[i - firstClient];
            if (!Serve(client))
                clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i - firstClient));
        }
        if (firstClient > 1 && (fds[1].revents & POLLIN) != 0) Accept();
    }
}

void Collector::Accept() {
    Net::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd) return;
    ++accepted_;
    if (options_.mode == Mode::CloseAtOnce) {
        Print("collector: connection closed at once");
        return;
    }
    if (clients_.size() >= MAX_CLIENTS) {
        Print("collector: too many connections, closing the new one");
        return;
    }
    Net::SetSendTimeout(fd.get(), std::chrono::milliseconds(1000));
    auto client = std::make_unique<Client>();
    client->fd = std::move(fd);
    clients_.push_back(std::move(client));
    Print("collector: connection accepted");
}

bool Collector::Serve(Client& client) {
    uint8_t chunk[CONSTANT::MAX_MSG_LEN];
    const ssize_t n = ::recv(client.fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) {
        Print("collector: connection closed by the client");
        return false;
    }
    client.ring.Enqueue(std::span<const uint8_t>(chunk, static_cast<size_t>(n)), static_cast<int32_t>(n));
    Ostrel::MsgRingQueue& ring = client.ring;
    while (ring.UsedSize() >= Ostrel::MSG_HEAD_SIZE) {
        const int32_t s = ring.IdxStart();
        const Ostrel::PacketHeader h = Framing::ReadHeader(ring[s], ring[s + 1], ring[s + 2], ring[s + 3]);
        if (h.length < Ostrel::MSG_HEAD_SIZE || h.length > Ostrel::MAX_PACKET_LEN) {
            Print(common::Format("collector: bad packet length {0}, closing", h.length));
            return false;
        }
        if (h.length > ring.UsedSize()) break;
        ByteArray packet = ring.Dequeue(h.length, false);
        std::span<uint8_t> body = std::span<uint8_t>(packet).subspan(Ostrel::MSG_HEAD_SIZE);
        Framing::MaskBody(body);
        const std::optional<Record> record = DecodeRecord(h.mainId, h.subId, body);
        if (!record) {
            Print(common::Format("collector: undecodable packet sub id {0}, {1} body bytes", h.subId,
                                 body.size()));
            continue;
        }
        Print(DescribeRecord(*record));
        {
            std::lock_guard lock(recordsMutex_);
            records_.push_back(*record);
        }
        recordsChanged_.notify_all();
        Answer(client, *record);
    }
    return true;
}

void Collector::Answer(Client& client, const Record& record) {
    std::vector<uint8_t> reply = ReplyPacket(record.mainId, record.subId, 0);
    try {
        switch (options_.mode) {
            case Mode::Silent:
                return;
            case Mode::Garbage: {
                // a fixed run of bytes whose header is no packet the client accepts
                std::vector<uint8_t> junk(48);
                uint32_t x = 0x9E3779B9u;
                for (auto& b : junk) {
                    x = x * 1664525u + 1013904223u;
                    b = static_cast<uint8_t>(x >> 24);
                }
                junk[0] = 0xFF;
                junk[1] = 0x7F;
                Net::SendAll(client.fd.get(), junk);
                return;
            }
            case Mode::LongLength:
                reply[0] = static_cast<uint8_t>(1500 & 0xFF);
                reply[1] = static_cast<uint8_t>((1500 >> 8) | Ostrel::MSG_LEN_FLAG);
                break;
            case Mode::ShortLength:
                reply[0] = 2;
                reply[1] = Ostrel::MSG_LEN_FLAG;
                break;
            case Mode::Split: {
                const auto step = static_cast<size_t>(options_.chunk);
                for (size_t at = 0; at < reply.size(); at += step) {
                    Net::SendAll(client.fd.get(),
                                 std::span(reply).subspan(at, std::min(step, reply.size() - at)));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return;
            }
            default:
                break;
        }
        Net::SendAll(client.fd.get(), reply);
    } catch (const Net::SocketException& e) {
        Print(std::string("collector: reply failed: ") + e.what());
    }
}

std::vector<Record> Collector::Records() const {
    std::lock_guard lock(recordsMutex_);
    return records_;
}

bool Collector::WaitForRecords(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(recordsMutex_);
    return recordsChanged_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

}  // namespace collector
