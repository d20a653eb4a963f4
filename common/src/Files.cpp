/*
 * Reads regular files under a size cap and opens paths below a folder without following links. The
 * reader opens a file, checks the open descriptor and sizes the buffer, then fills it in chunks
 * until a last one-byte read confirms the end. The folder functions split a path with PathSteps
 * and move from one open folder descriptor to the next, so each step is resolved against a folder
 * already held. Failures come back as texts, and the descriptors close themselves on every return.
 */
#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace common {

RegularFileReader::~RegularFileReader() {
    Close();
}

// Setting fd_ to -1 makes a second call harmless. The path and counters stay, because ReadSome
// still names path_ after closing.
void RegularFileReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> RegularFileReader::Open(const std::string& path, std::uint64_t maxBytes,
                                                   std::vector<std::uint8_t>& out) {
    // A reader can be used again: the previous file is closed and the counters start over.
    Close();
    path_ = path;
    size_ = read_ = 0;
    done_ = false;
    // Non-blocking, so that opening a FIFO does not wait for a writer; fstat on what was opened,
    // so that nothing can be swapped in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved first, since building the text or closing a descriptor may change errno.
        const int err = errno;
        if (err == ENOENT) return path + " does not exist";
        return path + " cannot be opened: " + std::strerror(err);
    }
    // Stored before the checks, so Close releases it on each refusal below.
    fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        Close();
        return path + " cannot be opened: " + std::strerror(err);
    }
    if (!S_ISREG(st.st_mode)) {
        Close();
        return path + " is not a regular file";
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The cap is inclusive: with maxBytes 100, a file of 100 bytes passes and one of 101 is
    // refused, with out left as it was.
    if (size > maxBytes) {
        Close();
        return path + " is larger than " + std::to_string(maxBytes) + " bytes";
    }
    size_ = size;
    out.clear();
    // ReadSome writes through out.data() at offset read_, so the caller must pass the same vector
    // and not shrink it between calls.
    out.resize(static_cast<std::size_t>(size));
    return std::nullopt;
}

std::optional<std::string> RegularFileReader::ReadSome(std::vector<std::uint8_t>& out, std::size_t maxChunk) {
    // After an error the reader is closed and done() stays false, so a caller looping on done()
    // must stop at the first error.
    if (fd_ < 0) return std::nullopt;
    // An empty file comes here on the first call, since both counters are 0.
    if (read_ == size_) {
        // One byte more tells a file that grew since it was opened.
        std::uint8_t extra;
        const ssize_t n = ::read(fd_, &extra, 1);
        const int err = errno;
        Close();
        if (n < 0) return path_ + " cannot be read: " + std::strerror(err);
        if (n > 0) return path_ + " grew while it was read";
        done_ = true;
        return std::nullopt;
    }
    // maxChunk must be above zero: a read of 0 bytes returns 0, which is taken below as a file
    // that shrank.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - read_, maxChunk));
    const ssize_t n = ::read(fd_, out.data() + read_, want);
    if (n < 0) {
        const int err = errno;
        // A signal came before any byte was read. read_ has not moved, so the next call simply
        // tries the same range again.
        if (err == EINTR) return std::nullopt;
        Close();
        return path_ + " cannot be read: " + std::strerror(err);
    }
    if (n == 0) {
        Close();
        return path_ + " shrank while it was read";
    }
    read_ += static_cast<std::uint64_t>(n);
    // Goes one level deep only: with read_ equal to size_, the call takes the end check, which
    // returns in each case.
    if (read_ == size_) return ReadSome(out, maxChunk);  // the end-of-file check
    return std::nullopt;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           std::vector<std::uint8_t>& out) {
    RegularFileReader reader;
    if (auto why = reader.Open(path, maxBytes, out)) return why;
    // Steps of 1 MiB: a file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB if none comes back short,
    // and the last call also does the end check. On failure out may hold a partly filled buffer.
    while (!reader.done())
        if (auto why = reader.ReadSome(out, std::size_t(1) << 20)) return why;
    return std::nullopt;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    // Refuses any path whose second character is a colon, so "a:b" fails as well as "C:/x".
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    const auto steps = PathSteps(path);
    // Compares whole steps: "a/../b" is refused, while "a/..b" passes.
    return std::find(steps.begin(), steps.end(), "..") == steps.end();
}

// The steps are views into the caller's characters and must not outlive them.
std::vector<std::string_view> PathSteps(std::string_view relative) {
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    // For "a/b", start goes 0, 2, 4 and stops, as 4 is past the length 3. A start equal to the
    // length yields an empty step, which is dropped.
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const auto step = relative.substr(start, end - start);
        if (!step.empty() && step != ".") steps.push_back(step);
        start = end + 1;
    }
    return steps;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// The caller now owns the descriptor; the -1 left behind keeps the destructor from closing it.
int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

// The path up to and including steps[last], for the texts.
std::string Upto(const std::vector<std::string_view>& steps, std::size_t last) {
    std::string out;
    // The second bound lets OpenFileBelow pass steps.size() to get the whole path. For steps a, b,
    // c and last = 1 the result is "a/b".
    for (std::size_t i = 0; i <= last && i < steps.size(); ++i) {
        if (i) out += '/';
        out += steps[i];
    }
    return out;
}

// Why `name` in `dir` could not be opened as wanted, told by what it is (not followed).
std::string Why(int dir, const std::string& name, const std::string& shown, int err, bool wantFolder) {
    // This lookup sets errno itself, so the error of the failed open comes in as err. If the entry
    // now looks as wanted, that error is what gets told.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return shown + " is a link";
        if (wantFolder && !S_ISDIR(st.st_mode)) return shown + " is not a folder";
        if (!wantFolder && !S_ISREG(st.st_mode)) return shown + " is not a regular file";
    } else if (errno == ENOENT) {
        return shown + " does not exist";
    }
    return shown + " cannot be opened: " + std::strerror(err);
}

// With O_NOFOLLOW a link fails to open even when it leads to a folder; Why then finds out that it
// was a link.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens steps[0..count) below base, one by one.
std::optional<std::string> Walk(int base, const std::vector<std::string_view>& steps, std::size_t count,
                                bool create, UniqueFd& out) {
    // Works on a duplicate, so that moving on to the next folder closes the copy and never the
    // caller's base. With count 0 the duplicate itself is the result.
    UniqueFd dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!dir) return std::string("the folder cannot be opened: ") + std::strerror(errno);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name(steps[i]);
        int fd = ::openat(dir.get(), name.c_str(), kFolderFlags);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST is accepted because someone else may have made the entry since the failed
            // open. The open below uses the same flags, so a link put there is still refused.
            if (::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
                return Upto(steps, i) + " cannot be made: " + std::strerror(errno);
            fd = ::openat(dir.get(), name.c_str(), kFolderFlags);
        }
        if (fd < 0) return Why(dir.get(), name, Upto(steps, i), errno, true);
        // The move assignment closes the folder just left, so the walk holds no growing pile of
        // descriptors.
        dir = UniqueFd(fd);
    }
    out = std::move(dir);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> OpenFolder(const std::string& path, UniqueFd& out) {
    // No O_NOFOLLOW here, unlike kFolderFlags, because the starting folder may itself be reached
    // through a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return path + " does not exist";
        if (err == ENOTDIR) return path + " is not a folder";
        return path + " cannot be opened: " + std::strerror(err);
    }
    out = UniqueFd(fd);
    return std::nullopt;
}

std::optional<std::string> OpenFolderBelow(int base, std::string_view relative, bool create, UniqueFd& out) {
    const auto steps = PathSteps(relative);
    return Walk(base, steps, steps.size(), create, out);
}

std::optional<std::string> OpenFileBelow(int base, std::string_view relative, FileAccess access,
                                         UniqueFd& out) {
    const auto steps = PathSteps(relative);
    // Also keeps steps.size() - 1 below from wrapping around when relative is "" or ".".
    if (steps.empty()) return std::string(relative) + " names no file";
    const bool write = access == FileAccess::Write;
    UniqueFd dir;
    // Opens all steps but the last. For "a/b/c.txt" that is a, then b, and only a write makes the
    // missing ones.
    if (auto why = Walk(base, steps, steps.size() - 1, write, dir)) return why;
    const std::string name(steps.back());
    const std::string shown = Upto(steps, steps.size());
    // Non-blocking, so that a FIFO neither waits for its other end nor is taken; not truncated
    // before it is known to be a regular file of one link.
    const int flags = write ? O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY
                            : O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    UniqueFd file(::openat(dir.get(), name.c_str(), flags, 0644));
    if (!file) return Why(dir.get(), name, shown, errno, false);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return shown + " cannot be opened: " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
    if (write) {
        // Tested before emptying, since the truncation would also show under the file's other
        // names. A file just created has one link and passes.
        if (st.st_nlink > 1) return shown + " is a link (it has other hard links)";
        if (::ftruncate(file.get(), 0) != 0) return shown + " cannot be emptied: " + std::strerror(errno);
    }
    out = std::move(file);
    return std::nullopt;
}

// Only looks: nothing is made, emptied or left open, and the last step is examined without being
// opened.
std::optional<std::string> FindLinkBelow(int base, std::string_view relative) {
    const auto steps = PathSteps(relative);
    UniqueFd dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!dir) return std::string("the folder cannot be opened: ") + std::strerror(errno);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string name(steps[i]);
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Nothing can lie below a step that does not exist, so there is no link left to find.
            if (errno == ENOENT) return std::nullopt;
            return Upto(steps, i) + " cannot be looked at: " + std::strerror(errno);
        }
        if (S_ISLNK(st.st_mode)) return Upto(steps, i) + " is a link";
        if (i + 1 == steps.size()) {
            if (S_ISREG(st.st_mode) && st.st_nlink > 1)
                return Upto(steps, i) + " is a link (it has other hard links)";
            return std::nullopt;
        }
        // The entry may have changed since fstatat, so the open refuses links again and reports a
        // non-folder in the middle of the path.
        const int fd = ::openat(dir.get(), name.c_str(), kFolderFlags);
        if (fd < 0) return Why(dir.get(), name, Upto(steps, i), errno, true);
        dir = UniqueFd(fd);
    }
    return std::nullopt;
}

}  // namespace common
