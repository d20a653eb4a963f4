/*
 * Takes the last segment of a path and reads whole files of a game's folder as text.
 */
#include "Paths.h"

#include <cstdint>
#include <vector>

#include "common/Files.h"
#include "engine/AssetBundle.h"
#include "engine/Debug.h"

namespace engine::detail {

std::string LastSegment(std::string_view path) {
    auto slash = path.find_last_of('/');
    // A path that ends in a slash gives an empty text.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> ReadGameFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (auto why = common::ReadRegularFile(path, AssetBundleSettings{}.maxEntryBytes, bytes)) {
        // A missing file is told by the end of the message, so this must match the wording in
        // ReadRegularFile.
        if (!why->ends_with(" does not exist")) Debug::LogError(*why);
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace engine::detail
