#pragma once
// Reading files that may come from downloads: only regular files are read, never more than a
// cap, and opening never waits on a special file (a FIFO, a device).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Reads one file in steps, into a buffer sized once to the file.
class RegularFileReader {
  public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Nothing when the file is open and out is sized to it; otherwise why not, starting with the
    // path: "… does not exist", "… is not a regular file", "… is larger than N bytes", "… cannot
    // be opened: …". A file over maxBytes is refused before anything is read.
    std::optional<std::string> Open(const std::string& path, std::uint64_t maxBytes,
                                    std::vector<std::uint8_t>& out);
    // Reads up to maxChunk more bytes into out; nothing when it went well (done() tells whether
    // the whole file is in), otherwise why not. A file that changed size while read is an error.
    std::optional<std::string> ReadSome(std::vector<std::uint8_t>& out, std::size_t maxChunk);
    bool done() const { return done_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t bytesRead() const { return read_; }

  private:
    void Close();
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    bool done_ = false;
};

// The steps of a relative path, as every walk below a folder takes them: split at '/', empty and
// "." steps left out ("a//./b/" gives "a", "b").
std::vector<std::string_view> PathSteps(std::string_view relative);

// True for a relative path of plain segments that stays inside its folder: not empty, no leading
// slash or drive letter, no backslash or NUL, no ".." segment. Paths from descriptions, bundles
// and scripts pass this before they are joined to a folder.
bool IsSafeRelativePath(std::string_view path);

// An open file descriptor, closed when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

// Paths below a folder, walked one step at a time with openat and O_NOFOLLOW from the folder down,
// so that no step below it can be a link: not a linked folder on the way, not a linked file at the
// end, not one swapped in between a check and the open. The folder itself is taken as it is (it
// may be reached through a link of the installation). `relative` is a path that passes
// IsSafeRelativePath, or "" or "." for the folder itself; empty and "." steps are skipped.
// Each returns nothing when it went well, otherwise why not, naming the path up to the step that
// failed: "a/b is a link", "a/b is not a folder", "a/b does not exist", "a/b cannot be opened: …".
enum class FileAccess {
    Read,   // an existing regular file, opened without waiting on it
    Write,  // made (with the missing folders) or emptied; refused when it has other hard links
};

// The folder itself, links followed.
std::optional<std::string> OpenFolder(const std::string& path, UniqueFd& out);
// The folder `relative` below the open folder `base`; with create, missing steps are made.
std::optional<std::string> OpenFolderBelow(int base, std::string_view relative, bool create, UniqueFd& out);
// The regular file `relative` below the open folder `base`.
std::optional<std::string> OpenFileBelow(int base, std::string_view relative, FileAccess access,
                                         UniqueFd& out);
// Why writing `relative` below `base` would go through a link, or nothing: a step that exists is
// a link, or short of the last no folder, or the last is a regular file with other hard links; the
// walk ends at the first step that does not exist. For checking a whole set of paths before the
// first of them is written (OpenFileBelow still refuses what changed since).
std::optional<std::string> FindLinkBelow(int base, std::string_view relative);

// The whole file, or why not (as RegularFileReader words it).
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           std::vector<std::uint8_t>& out);

}  // namespace common
