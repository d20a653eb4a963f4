/*
 * Backs the script-facing API, the on-screen log and the file packing utilities. The API calls
 * forward to the tween and channel classes or, where this client has no such feature, record the
 * request and log that nothing was done. The screen log is one shared buffer, trimmed from its
 * oldest line. Packing and unpacking work below the persistent folder through an open descriptor
 * of it, check names and sizes first, then claim the bytes from a shared write budget and only
 * then write. The helpers in common return a reason on failure and nothing on success, so the
 * branch taken when `why` is set is the failing one.
 */
#include "exports/Api.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "common/Errors.h"
#include "common/Files.h"
#include "framework/AppFolders.h"
#include "framework/DistributionChannel.h"
#include "framework/GuardedPrefs.h"
#include "framework/HostLog.h"
#include "host/BundleSignature.h"
#include "host/PathManager.h"

namespace Kaltrin {

// ---- API ----

std::shared_ptr<TweenKit::ValueTween<float>> API::UIFade(engine::Handle<engine::Graphic> g, float alpha,
                                                         float duration) {
    return TweenKit::TweenShortcuts::DOFade(std::move(g), alpha, duration);
}

std::shared_ptr<TweenKit::ValueTween<engine::Vector3>> API::UIMove(engine::Handle<engine::Transform> t,
                                                                   engine::Vector3 to, float duration) {
    return TweenKit::TweenShortcuts::DOLocalMove(std::move(t), to, duration);
}

int API::GetChannel() {
    return framework::DistributionChannel::Number();
}

// Keeps the URL even though nothing is shown, so the request can still be read back; a later call
// overwrites it.
void API::OpenWebView(const std::string& url) {
    webViewUrl_ = url;
    framework::HostLog::Info("API.OpenWebView: this client has no web view; nothing shown for " + url);
}

// Leaves the recorded URL as it is; Reset clears it.
void API::CloseWebView() {
    framework::HostLog::Info("API.CloseWebView: this client has no web view; nothing to close");
}

void API::Vibrate() {
    ++vibrations_;
    framework::HostLog::Info("API.Vibrate: this client cannot vibrate; nothing done");
}

void API::SharePicture(const std::string& path) {
    sharedPicture_ = path;
    framework::HostLog::Info("API.SharePicture: this client cannot share pictures; " + path +
                             " was not shared");
}

// Forgets what was recorded, back to "no URL" and "no picture" rather than empty strings.
void API::Reset() {
    webViewUrl_.reset();
    vibrations_ = 0;
    sharedPicture_.reset();
}

// ---- ScreenLogger ----

namespace {

// `max` stays at least 1, because SetMaxLines clamps it; Trim can therefore not drop the line that
// Log has just added.
struct ScreenLines {
    std::deque<std::string> lines;
    int max = 50;
};

// A function-local static is built on first use, so logging also works while other statics are
// still being initialised. The buffer has no lock, so its callers must not run at the same time.
ScreenLines& Screen() {
    static ScreenLines s;
    return s;
}

void Trim() {
    auto& s = Screen();
    while (static_cast<int>(s.lines.size()) > s.max) s.lines.pop_front();
}

}  // namespace

void ScreenLogger::Log(const std::string& line) {
    // An entry counts as one line even when it contains line breaks itself.
    Screen().lines.push_back(line);
    Trim();
    framework::HostLog::Info("[screen] " + line);
}

void ScreenLogger::Clear() {
    Screen().lines.clear();
}

// Joins oldest first, with a break between entries and none at the end: "a" and "b" give two
// lines.
std::string ScreenLogger::Text() {
    std::string out;
    for (const std::string& l : Screen().lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

int ScreenLogger::LineCount() {
    return static_cast<int>(Screen().lines.size());
}

int ScreenLogger::MaxLines() {
    return Screen().max;
}

// Takes effect at once: with 50 lines held, a limit of 10 drops the oldest 40. Zero and negative
// limits become 1.
void ScreenLogger::SetMaxLines(int lines) {
    Screen().max = std::max(1, lines);
    Trim();
}

// ---- Utils ----

namespace {

// A pack is these 4 bytes and a 32-bit file count, then for each file a 16-bit name length, the
// name, a 64-bit size and the contents. PackFiles and UnpackFiles must agree on this order and on
// these widths.
constexpr char kMagic[4] = {'H', 'P', 'A', 'K'};
// Has to stay within 65535, since a name's length is stored in 16 bits.
constexpr std::size_t kMaxName = 1024;
constexpr int kMaxDepth = 64;
constexpr std::size_t kChunk = std::size_t(1) << 20;

std::atomic<std::uint64_t> writeBudget{Utils::kDefaultWriteBudget};
// Bytes claimed since the last reset, counted before they are written. Deleting a file gives
// nothing back.
std::atomic<std::uint64_t> written{0};

// A relative name that stays below its folder: no root, no "..", no backslash or NUL.
bool StaysBelow(const std::string& name) {
    // Applied both to names found on disk and to names read from a pack, so a name that List
    // accepts also passes when the pack is read.
    return name.size() <= kMaxName && common::IsSafeRelativePath(name);
}

void CheckBelow(const std::string& name) {
    if (!StaysBelow(name)) throw common::ArgumentException("the path leaves the persistent folder: " + name);
}

// Refusals that guard the store, the bundles or the disk are written to the log as well.
[[noreturn]] void Refuse(std::string_view what, const std::string& why) {
    framework::HostLog::Warning(std::string(what) + ": refused: " + why);
    throw common::ArgumentException(why);
}

// The last step of a path as the walk below takes it.
std::string FinalName(std::string_view path) {
    const auto steps = common::PathSteps(path);
    return steps.empty() ? std::string() : std::string(steps.back());
}

// What the client reads at boot and must never find written by a script: the settings store and
// its journals, a game's bundle and a bundle's signature, in any folder.
std::optional<std::string> Protected(std::string_view path) {
    // Looks at the last step alone, so the answer is the same in any subfolder. The step is cut
    // the way the opening walk cuts it; comparing the raw text could miss a path that is spelled
    // differently but reaches the same file.
    const std::string name = FinalName(path);
    const std::string store(framework::GuardedPrefs::kFileName);
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (name == store + suffix) return "the settings store's files";
    const std::string_view sig = BundleSignature::kSignatureSuffix;
    if (name.size() >= sig.size() && name.compare(name.size() - sig.size(), sig.size(), sig) == 0)
        return "a bundle's signature";
    // rfind with position 0 tests for a prefix: the name must begin with the bundle prefix and a
    // dot.
    if (name.rfind(std::string(PathManager::GameAssetBundlePrefix) + ".", 0) == 0) return "a game's bundle";
    return std::nullopt;
}

common::UniqueFd Persistent(std::string_view what) {
    common::UniqueFd root;
    // Refuse does not return, so the descriptor handed back is an open one. Callers open
    // everything else relative to it.
    if (auto why = common::OpenFolder(framework::AppFolders::PersistentResourceFolder(), root))
        Refuse(what, *why);
    return root;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// Claims bytes of the write budget, or says why not.
std::optional<std::string> Claim(std::uint64_t bytes) {
    // Testing `bytes > budget` first keeps `budget - bytes` from wrapping below zero. With a
    // budget of 100 and 70 used, 40 is refused (70 > 60) and 30 is granted (70 is not above 70).
    // When another thread claims in between, the exchange fails and reloads `used`, and the test
    // runs again on the new value.
    const std::uint64_t budget = writeBudget.load();
    std::uint64_t used = written.load();
    do {
        if (bytes > budget || used > budget - bytes)
            return "the write budget of file packing would be passed (" +
                   std::string(Utils::kWriteBudgetSetting) + " = " + std::to_string(budget) + " bytes, " +
                   std::to_string(used) + " written, " + std::to_string(bytes) + " asked)";
    } while (!written.compare_exchange_weak(used, used + bytes));
    return std::nullopt;
}

void WriteAll(int fd, const void* data, std::size_t size, const std::string& shown) {
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw common::ArgumentException("cannot write " + shown + ": " + std::strerror(errno));
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

template <class V>
void Put(std::string& out, V v) {
    // Appends the value's bytes as they lie in memory, in the machine's own byte order. The type
    // passed sets the width in the pack, which is why callers cast sizes explicitly. V must be a
    // plain value type.
    out.append(reinterpret_cast<const char*>(&v), sizeof(V));
}

// Reads exactly size bytes; false at the end of the file.
bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    // Short reads are continued. A size of 0 succeeds without reading, as empty files need; a read
    // error gives false just like the end of the file.
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

template <class V>
V Take(int fd) {
    // The counterpart of Put: V must be the very type that was written, or every later field is
    // read from the wrong place.
    V v{};
    if (!ReadAll(fd, &v, sizeof(V))) throw common::FormatException("the pack is cut short");
    return v;
}

struct Source {
    std::string name;  // below the packed folder
    // The size when listed. It goes into the pack's header and decides how much is copied,
    // whatever the file's size is by then.
    std::uint64_t size;
};

// The regular files below dir, links not followed, skipping the pack itself.
void List(int dir, const std::string& prefix, int depth, const struct stat* skip, const std::string& folder,
          std::vector<Source>& files, std::uint64_t& total) {
    // The packed folder itself is depth 0, so 64 levels below it are taken and a 65th throws.
    if (depth > kMaxDepth) throw common::ArgumentException("the folders nest too deep to pack in " + folder);
    // fdopendir takes over the descriptor it gets and closedir closes it. A duplicate is handed
    // over because `dir` belongs to the caller and is still needed below for fstatat and openat.
    common::UniqueFd copy(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    DIR* d = copy ? ::fdopendir(copy.get()) : nullptr;
    if (!d) throw common::ArgumentException("cannot read the folder " + folder + "/" + prefix);
    // The stream owns the duplicate from here on; without the release it would be closed twice.
    copy.release();
    std::unique_ptr<DIR, int (*)(DIR*)> owner(d, &::closedir);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string rel = prefix + name;
        if (S_ISDIR(st.st_mode)) {
            common::UniqueFd sub(
                ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub) List(sub.get(), rel + "/", depth + 1, skip, folder, files, total);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        // Compares device and inode, not names, so the pack is recognised by whatever path it is
        // reached.
        if (skip && st.st_dev == skip->st_dev && st.st_ino == skip->st_ino) continue;
        if (!StaysBelow(rel)) continue;
        total += static_cast<std::uint64_t>(st.st_size);
        // Tested before the file is added, so at most kMaxFiles are listed; `total` already
        // includes this file.
        if (files.size() >= Utils::kMaxFiles || total > Utils::kMaxTotalBytes)
            throw common::ArgumentException("too much to pack in " + folder);
        files.push_back({rel, static_cast<std::uint64_t>(st.st_size)});
    }
}

}  // namespace

// Leaves the bytes already counted alone. A budget set below them makes every further claim fail
// until it is raised or reset.
void Utils::SetWriteBudget(std::uint64_t bytes) {
    writeBudget = bytes;
}

std::uint64_t Utils::WriteBudget() {
    return writeBudget.load();
}

std::uint64_t Utils::BytesWritten() {
    return written.load();
}

void Utils::ResetWriteBudget() {
    writeBudget = kDefaultWriteBudget;
    written = 0;
}

int Utils::PackFiles(const std::string& folder, const std::string& packFile) {
    constexpr std::string_view what = "Kaltrin.Utils.PackFiles";
    CheckBelow(folder);
    CheckBelow(packFile);
    if (auto why = Protected(packFile)) Refuse(what, "packing never writes over " + *why + ": " + packFile);
    const common::UniqueFd root = Persistent(what);
    common::UniqueFd source;
    if (auto why = common::OpenFolderBelow(root.get(), folder, false, source))
        Refuse(what, "cannot pack " + folder + ": " + *why);
    if (auto why = common::FindLinkBelow(root.get(), packFile)) Refuse(what, *why);
    // The pack itself, when it is already there and inside the folder, is not packed.
    struct stat existing {};
    bool exists = false;
    {
        common::UniqueFd old;
        // Here the branch is the success case: no reason came back, so the old pack is open and
        // can be identified.
        if (!common::OpenFileBelow(root.get(), packFile, common::FileAccess::Read, old))
            exists = ::fstat(old.get(), &existing) == 0;
    }
    std::vector<Source> files;
    std::uint64_t total = 0;
    // Runs before the output is opened, so a pack created for the first time inside the folder is
    // not in the list.
    List(source.get(), "", 0, exists ? &existing : nullptr, folder, files, total);

    // The whole size is known before anything is written.
    std::uint64_t packSize = sizeof kMagic + sizeof(std::uint32_t);
    // One file "a.txt" of 10 bytes makes 8 + 2 + 5 + 8 + 10 = 33 bytes. The sum must follow the
    // fields written below, as it is what the budget is charged.
    for (const Source& f : files)
        packSize += sizeof(std::uint16_t) + f.name.size() + sizeof(std::uint64_t) + f.size;
    if (auto why = Claim(packSize)) Refuse(what, *why + " for " + packFile);

    common::UniqueFd out;
    if (auto why = common::OpenFileBelow(root.get(), packFile, common::FileAccess::Write, out)) {
        written -= packSize;  // nothing was written
        Refuse(what, "cannot write " + packFile + ": " + *why);
    }
    std::string header(kMagic, sizeof kMagic);
    Put(header, static_cast<std::uint32_t>(files.size()));
    WriteAll(out.get(), header.data(), header.size(), packFile);
    // One buffer serves all files, so memory use does not grow with their size.
    std::vector<char> buffer(kChunk);
    for (const Source& f : files) {
        common::UniqueFd in;
        if (auto why = common::OpenFileBelow(source.get(), f.name, common::FileAccess::Read, in))
            Refuse(what, "cannot read " + Join(folder, f.name) + ": " + *why);
        header.clear();
        Put(header, static_cast<std::uint16_t>(f.name.size()));
        header += f.name;
        Put(header, f.size);
        WriteAll(out.get(), header.data(), header.size(), packFile);
        // Exactly the listed size: a file that changed meanwhile spoils the pack, not the budget.
        for (std::uint64_t left = f.size; left > 0;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
            if (!ReadAll(in.get(), buffer.data(), want))
                throw common::ArgumentException(Join(folder, f.name) + " shrank while it was packed");
            WriteAll(out.get(), buffer.data(), want, packFile);
            left -= want;
        }
    }
    return static_cast<int>(files.size());
}

int Utils::UnpackFiles(const std::string& packFile, const std::string& folder) {
    constexpr std::string_view what = "Kaltrin.Utils.UnpackFiles";
    CheckBelow(packFile);
    CheckBelow(folder);
    const common::UniqueFd root = Persistent(what);
    common::UniqueFd in;
    if (auto why = common::OpenFileBelow(root.get(), packFile, common::FileAccess::Read, in))
        Refuse(what, "cannot unpack " + packFile + ": " + *why);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throw common::ArgumentException("not a file: " + packFile);
    const auto packSize = static_cast<std::uint64_t>(st.st_size);
    char magic[4] = {};
    if (!ReadAll(in.get(), magic, 4) || !std::equal(magic, magic + 4, kMagic))
        throw common::FormatException("not a pack");
    const auto count = Take<std::uint32_t>(in.get());
    // A pack of exactly kMaxFiles passes, matching the limit that List applies.
    if (count > kMaxFiles) throw common::FormatException("the pack holds too many files");
    // Everything is read and checked before the first file is written.
    std::vector<std::pair<std::string, std::string>> files;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto nameLen = Take<std::uint16_t>(in.get());
        std::string name(nameLen, '\0');
        if (!ReadAll(in.get(), name.data(), nameLen)) throw common::FormatException("the pack is cut short");
        if (!StaysBelow(name)) throw common::FormatException("a name in the pack leaves its folder: " + name);
        const auto size = Take<std::uint64_t>(in.get());
        total += size;
        // Has to come before the allocation below: a record in a 33-byte pack that claims 4 GB is
        // turned down here, not after reserving the memory.
        if (size > packSize || total > kMaxTotalBytes) throw common::FormatException("the pack is cut short");
        std::string bytes(size, '\0');
        if (!ReadAll(in.get(), bytes.data(), static_cast<std::size_t>(size)))
            throw common::FormatException("the pack is cut short");
        files.emplace_back(std::move(name), std::move(bytes));
    }
    // A pass of its own, ahead of the claim and the writes: one refused target means that no file
    // is written and no budget is used. The test needs the joined path, since that is what will be
    // opened.
    for (const auto& [name, bytes] : files) {
        const std::string target = Join(folder, name);
        if (auto why = Protected(target)) Refuse(what, "unpacking never writes over " + *why + ": " + target);
        if (auto why = common::FindLinkBelow(root.get(), target)) Refuse(what, *why);
    }
    // Charges the contents alone, not names or headers: the 33-byte pack from the example in
    // PackFiles costs 10 here.
    if (auto why = Claim(total)) Refuse(what, *why + " for " + folder);
    for (const auto& [name, bytes] : files) {
        const std::string target = Join(folder, name);
        common::UniqueFd out;
        if (auto why = common::OpenFileBelow(root.get(), target, common::FileAccess::Write, out))
            Refuse(what, "cannot write " + name + ": " + *why);
        WriteAll(out.get(), bytes.data(), bytes.size(), name);
    }
    return static_cast<int>(files.size());
}

}  // namespace Kaltrin
