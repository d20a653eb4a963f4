/*
 * Records host log lines in memory so that callers can inspect them. The constructor attaches a
 * sink to the host logger and the destructor detaches it, so an object sees just the lines logged
 * during its lifetime. Queries work on a copied snapshot, so logging can go on in other threads
 * meanwhile.
 */
#include "framework/LogCapture.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <mutex>

#include "HostLogSinks.h"

namespace framework {

class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<LogEntry> Snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

  protected:
    // Runs with mutex_ already held by base_sink, so it must not lock again. The payload is a view
    // into the message and is copied.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        entries_.push_back({detail::FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

  private:
    std::vector<LogEntry> entries_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    detail::AttachSink(sink_);
}

LogCapture::~LogCapture() {
    detail::DetachSink(sink_);
}

std::vector<LogEntry> LogCapture::Entries() const {
    return sink_->Snapshot();
}

std::size_t LogCapture::Count(LogLevel level, std::string_view part) const {
    const auto entries = sink_->Snapshot();
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(part) != std::string::npos;
    }));
}

void LogCapture::Clear() {
    sink_->Clear();
}

}  // namespace framework
