#pragma once
// Paths that come from descriptions, bundles and scripts.
#include <string>
#include <string_view>

namespace engine::detail {

// The last segment of a slash-separated path.
std::string LastSegment(std::string_view path);
// True for a relative path of plain segments that stays inside its folder.
bool IsSafeRelativePath(std::string_view path);

}  // namespace engine::detail
