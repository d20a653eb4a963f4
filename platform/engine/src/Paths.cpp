#include "Paths.h"

#include <common/Files.h>
#include <engine/AssetBundle.h>
#include <engine/Debug.h>

#include <cstdint>
#include <vector>

namespace engine::detail {

std::string LastSegment(std::string_view path) {
    auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto seg = path.substr(start, end - start);
        if (seg == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> ReadGameFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (auto why = common::ReadRegularFile(path, AssetBundleSettings{}.maxEntryBytes, bytes)) {
        if (!why->ends_with(" does not exist")) Debug::LogError(*why);
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace engine::detail
