#pragma once
// A loopback tracking collector for tests and local runs: accepts the tracking client's connections,
// reassembles and unmasks its packets, decodes launch, event and heartbeat records, prints one line
// per record and answers each with a reply of the same sub id carrying a JSON status. On request it
// misbehaves in the ways a real server or network can.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analytics/NetIo.h"

namespace collector {

enum class Mode {
    Normal,       // answer every record
    Refuse,       // the port is bound but not listening: every connect is refused
    CloseAtOnce,  // accept, then close the connection at once
    Garbage,      // answer with bytes that are no packet
    LongLength,   // answer with a header whose length is above 1024
    ShortLength,  // answer with a header whose length is below 4
    Split,        // answer in chunks of `chunk` bytes, a little apart
    Silent,       // read and print, never answer
};

std::optional<Mode> ParseMode(std::string_view name);
std::string_view ModeName(Mode mode);

struct Options {
    std::string bind = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port
    Mode mode = Mode::Normal;
    int chunk = 1;  // bytes per write in Split mode
};

// Options from the command line; nothing, with the reason in error, for a bad or unknown option or a
// bind address off the loopback network.
std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error);

// One decoded record.
struct Record {
    uint8_t mainId = 0;
    uint8_t subId = 0;
    std::string kind;  // "launch", "event", "heartbeat"
    std::string eventId;
    std::string mac;
    uint16_t channel = 0;
    int32_t uid = 0;
    int32_t platform = 0;
    std::string deviceModel;
    std::string deviceSystem;
    std::string clientVersion;
    std::string ip;
    std::string extra;
};

// The record in an unmasked body; nothing for an unknown sub id or a body that does not hold
// exactly one record.
std::optional<Record> DecodeRecord(uint8_t mainId, uint8_t subId, std::span<const uint8_t> body);
// "collector: launch eventId=1001 machine=... channel=..."
std::string DescribeRecord(const Record& record);
// A framed reply: the reply body with {"status":status} under the given ids.
std::vector<uint8_t> ReplyPacket(uint8_t mainId, uint8_t subId, int32_t status);

class Collector {
  public:
    using Printer = std::function<void(const std::string&)>;
    static constexpr size_t MAX_CLIENTS = 64;

    // print receives every line; the default writes it to standard output.
    explicit Collector(Options options, Printer print = {});
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    ~Collector();

    // Binds (and listens, unless refusing) on the loopback address; returns the port bound. Raises a
    // SocketException when the address cannot be bound.
    uint16_t Start();
    // Serves until RequestStop.
    void Run();
    void RunInBackground();
    // Async-signal-safe: wakes Run, which then returns.
    void RequestStop() noexcept;
    // RequestStop and wait for a background run to end; closes every connection.
    void Stop();
    // Closes every open connection from the server's side; the listener stays. For tests.
    void DropConnections() noexcept;

    uint16_t Port() const { return port_; }
    std::vector<Record> Records() const;
    bool WaitForRecords(size_t count, std::chrono::milliseconds timeout) const;
    size_t Accepted() const { return accepted_; }

  private:
    struct Client;

    void Wake(char command) noexcept;
    void Accept();
    // False when the connection is to be dropped.
    bool Serve(Client& client);
    void Answer(Client& client, const Record& record);
    void Print(const std::string& line);

    Options options_;
    Printer print_;
    Ostrel::Net::UniqueFd listener_;
    Ostrel::Net::UniqueFd wakeRead_;
    Ostrel::Net::UniqueFd wakeWrite_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
    std::thread background_;
    std::atomic<size_t> accepted_{0};

    mutable std::mutex recordsMutex_;
    mutable std::condition_variable recordsChanged_;
    std::vector<Record> records_;
};

}  // namespace collector
