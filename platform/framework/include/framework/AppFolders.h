#pragma once
// The application's folders, set by the program at start: the persistent resource folder
// (writable; downloaded bundles and stored settings live there) and the data folder (the
// application's own read-only files, such as built-in scripts).
#include <string>
#include <string_view>

namespace framework {

class AppFolders {
  public:
    // A trailing '/' is dropped, so callers append "/Games/" and the like.
    static void SetPersistentResourceFolder(std::string_view folder);
    static void SetDataFolder(std::string_view folder);

    // Throw common::InvalidOperationException while the folder has not been set, rather than
    // letting paths silently resolve against the file system's root.
    static const std::string& PersistentResourceFolder();
    static const std::string& DataFolder();

    static void Reset();
};

}  // namespace framework
