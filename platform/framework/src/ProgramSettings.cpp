#include "framework/ProgramSettings.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/Errors.h"
#include "common/Files.h"
#include "framework/DistributionChannel.h"

namespace framework {

namespace {

std::map<std::string, std::string, std::less<>>& Values() {
    static std::map<std::string, std::string, std::less<>> values;
    return values;
}

// Returns a view into the argument, so the text behind it must outlive the result. Carriage
// returns count as blanks, which lets files with CRLF line ends load.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

void ProgramSettings::Set(std::string_view key, std::string_view value) {
    Values().insert_or_assign(std::string(key), std::string(value));
}

std::optional<std::string> ProgramSettings::Get(std::string_view key) {
    const auto& values = Values();
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::string ProgramSettings::GetOr(std::string_view key, std::string_view fallback) {
    auto value = Get(key);
    return value ? std::move(*value) : std::string(fallback);
}

std::vector<ProgramSettings::FileKey> ProgramSettings::LoadFile(const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes;
    if (auto why = common::ReadRegularFile(file.string(), kMaxFileBytes, bytes))
        throw common::ArgumentException("cannot read the settings file: " + *why);
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<FileKey> keys;
    int number = 0;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;
        ++number;
        const auto text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        const auto eq = text.find('=');
        const auto key = eq == std::string_view::npos ? std::string_view{} : Trim(text.substr(0, eq));
        if (key.empty()) {
            // The line itself is not echoed: it may hold a secret.
            throw common::FormatException("settings file " + file.string() + ", line " +
                                          std::to_string(number) + ": expected key = value");
        }
        Set(key, Trim(text.substr(eq + 1)));
        keys.push_back({std::string(key), number});
    }
    return keys;
}

void ProgramSettings::Reset() {
    Values().clear();
}

int DistributionChannel::Number() {
    const auto text = ProgramSettings::Get(kChannelSetting);
    if (!text) return 0;
    const auto trimmed = Trim(*text);
    int number = 0;
    const auto* end = trimmed.data() + trimmed.size();
    const auto [ptr, ec] = std::from_chars(trimmed.data(), end, number);
    // Parsing must reach the end: "12a" yields 12 but stops at 'a' and is refused. An unset
    // channel is 0, while a blank one throws.
    if (trimmed.empty() || ec != std::errc{} || ptr != end) {
        throw common::FormatException("the channel setting is not a whole number: \"" + *text + "\"");
    }
    return number;
}

}  // namespace framework
