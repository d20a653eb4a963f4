#pragma once
// The tamper-resistant settings store: one float per key in an SQLite file, each value sealed
// with an HMAC-SHA256 over its key and value. A value that fails its check, or a damaged file,
// reads as the caller's default and is reported once on the host log; writes keep working.
// Main thread only, like its callers.
#include <filesystem>
#include <memory>
#include <string_view>

namespace framework {

class SettingsStore {
  public:
    // Opens or creates the file (and its folder). `secret` keys the HMAC; it comes from the
    // program's settings and is never logged. Throws common::ArgumentException for an empty
    // secret. A file that cannot be opened is reported once; the store then reads the defaults
    // and keeps written values in memory for the session.
    SettingsStore(std::filesystem::path file, std::string_view secret);
    // Writes what is still kept, waiting up to 2 s for a busy file; reports what is lost.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Atomic and durable: once the value is on disk it survives a crash of the process. When
    // another process holds the file (or it refuses the write), the value is kept, read back from
    // memory, and written on a later call or at close; no call waits more than a few ms.
    // NaN cannot be stored (common::ArgumentException).
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float defaultValue);

    const std::filesystem::path& File() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace framework
