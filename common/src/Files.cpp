/*
 * Reads a regular file into a caller's buffer in bounded steps and checks relative paths as plain
 * text. Open vets the file, fixes its size and sizes the buffer; ReadSome then fills that same
 * buffer until the size is reached and one more read confirms the end. Errors come back as text,
 * and an empty optional means that the step went well, not that the file is complete.
 */
#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace common {

RegularFileReader::~RegularFileReader() {
    Close();
}

void RegularFileReader::Close() {
    // The descriptor is reset to -1, so closing twice, as after an error and again in the
    // destructor, does nothing the second time.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> RegularFileReader::Open(const std::string& path, std::uint64_t maxBytes,
                                                   std::vector<std::uint8_t>& out) {
    Close();
    path_ = path;
    size_ = read_ = 0;
    done_ = false;
    // Non-blocking, so that opening a FIFO does not wait for a writer; fstat on what was opened,
    // so that nothing can be swapped in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved first because building the message or closing the descriptor may change
        // it.
        const int err = errno;
        if (err == ENOENT) return path + " does not exist";
        return path + " cannot be opened: " + std::strerror(err);
    }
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
    // Checked before the resize, so the cap bounds the memory too: with a cap of 10, a file of 10
    // bytes passes and one of 11 is refused with out untouched.
    if (size > maxBytes) {
        Close();
        return path + " is larger than " + std::to_string(maxBytes) + " bytes";
    }
    size_ = size;
    out.clear();
    out.resize(static_cast<std::size_t>(size));
    return std::nullopt;
}

std::optional<std::string> RegularFileReader::ReadSome(std::vector<std::uint8_t>& out, std::size_t maxChunk) {
    // A closed reader reports no error, even after a failed read, while done() stays false. A loop
    // on done() must therefore stop at the first error.
    if (fd_ < 0) return std::nullopt;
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
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - read_, maxChunk));
    const ssize_t n = ::read(fd_, out.data() + read_, want);
    if (n < 0) {
        const int err = errno;
        // An interrupted read made no progress but is no failure; the caller's next step tries
        // again.
        if (err == EINTR) return std::nullopt;
        Close();
        return path_ + " cannot be read: " + std::strerror(err);
    }
    if (n == 0) {
        Close();
        return path_ + " shrank while it was read";
    }
    read_ += static_cast<std::uint64_t>(n);
    // Recurses once at most, since the call goes straight into the branch above. An empty file
    // reaches that branch on its first step.
    if (read_ == size_) return ReadSome(out, maxChunk);  // the end-of-file check
    return std::nullopt;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                           std::vector<std::uint8_t>& out) {
    RegularFileReader reader;
    if (auto why = reader.Open(path, maxBytes, out)) return why;
    while (!reader.done())
        if (auto why = reader.ReadSome(out, std::size_t(1) << 20)) return why;
    return std::nullopt;
}

// Compares whole segments: "a/../b" is refused at its second one, while "a..b" passes.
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

}  // namespace common
