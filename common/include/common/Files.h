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

// True for a relative path of plain segments that stays inside its folder: not empty, no leading
// slash or drive letter, no backslash or NUL, no ".." segment. Paths from descriptions, bundles
// and scripts pass this before they are joined to a folder.
bool IsSafeRelativePath(std::string_view path);

// The whole file, or why not (as RegularFileReader words it).
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           std::vector<std::uint8_t>& out);

}  // namespace common
