#pragma once
// Records what reaches the host logger while it lives, so tests can check log lines.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/HostLog.h"

namespace framework {

struct LogEntry {
    LogLevel level;
    std::string text;
    bool operator==(const LogEntry&) const = default;
};

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Lines of that level whose text contains `part`.
    std::size_t Count(LogLevel level, std::string_view part) const;
    bool Contains(LogLevel level, std::string_view part) const { return Count(level, part) > 0; }
    void Clear();

    class Sink;

  private:
    std::shared_ptr<Sink> sink_;
};

}  // namespace framework
