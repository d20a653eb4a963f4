#pragma once
// The program's own settings: texts that the program fills at start (from its options or a
// settings file) and the layers read, such as the settings store's secret and the channel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// Names of the settings that the framework itself reads.
inline constexpr std::string_view kSettingsStoreSecretSetting = "guarded_prefs_secret";
inline constexpr std::string_view kChannelSetting = "channel";

class ProgramSettings {
  public:
    static void Set(std::string_view key, std::string_view value);
    static std::optional<std::string> Get(std::string_view key);
    static std::string GetOr(std::string_view key, std::string_view fallback);

    // The settings file is read as a downloaded file is: a regular file of at most this size.
    static constexpr std::uint64_t kMaxFileBytes = 1 << 20;

    // One key as a settings file set it.
    struct FileKey {
        std::string key;
        int line = 0;
    };

    // Reads "key = value" lines; blank lines and lines starting with '#' are skipped. A later
    // line or Set replaces an earlier value. Returns the keys set, in file order. Throws
    // common::ArgumentException when the file cannot be read (no regular file, over
    // kMaxFileBytes) and common::FormatException (naming the line) for a line without '='.
    static std::vector<FileKey> LoadFile(const std::filesystem::path& file);

    static void Reset();
};

}  // namespace framework
