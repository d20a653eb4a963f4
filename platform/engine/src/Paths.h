#pragma once
// Paths that come from descriptions, bundles and scripts.
#include <optional>
#include <string>
#include <string_view>

#include "common/Files.h"

namespace engine::detail {

// The last segment of a slash-separated path.
std::string LastSegment(std::string_view path);
// The text of a description or resource file of a game's folder; nothing when there is none.
// Only a regular file of at most AssetBundleSettings::maxEntryBytes is read; one that is there
// but is not read is logged.
std::optional<std::string> ReadGameFile(const std::string& path);

}  // namespace engine::detail
