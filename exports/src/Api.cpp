#include "exports/Api.h"

#include <deque>
#include <filesystem>
#include <fstream>

#include "common/Errors.h"
#include "common/Files.h"
#include "framework/AppFolders.h"
#include "framework/DistributionChannel.h"
#include "framework/HostLog.h"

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

void API::OpenWebView(const std::string& url) {
    webViewUrl_ = url;
    framework::HostLog::Info("API.OpenWebView: this client has no web view; nothing shown for " + url);
}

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

void API::Reset() {
    webViewUrl_.reset();
    vibrations_ = 0;
    sharedPicture_.reset();
}

// ---- ScreenLogger ----

namespace {

struct ScreenLines {
    std::deque<std::string> lines;
    int max = 50;
};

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
    Screen().lines.push_back(line);
    Trim();
    framework::HostLog::Info("[screen] " + line);
}

void ScreenLogger::Clear() {
    Screen().lines.clear();
}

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

void ScreenLogger::SetMaxLines(int lines) {
    Screen().max = std::max(1, lines);
    Trim();
}

// ---- Utils ----

namespace {

namespace fs = std::filesystem;
constexpr char kMagic[4] = {'H', 'P', 'A', 'K'};
constexpr std::size_t kMaxName = 1024;

// A relative name that stays below its folder: no root, no "..", no backslash or NUL.
bool StaysBelow(const std::string& name) {
    return name.size() <= kMaxName && common::IsSafeRelativePath(name);
}

fs::path UnderPersistent(const std::string& name) {
    if (!StaysBelow(name)) throw common::ArgumentException("the path leaves the persistent folder: " + name);
    return fs::path(framework::AppFolders::PersistentResourceFolder()) / name;
}

template <class V>
void Put(std::ofstream& out, V v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof(V));
}

template <class V>
V Take(std::ifstream& in) {
    V v{};
    if (!in.read(reinterpret_cast<char*>(&v), sizeof(V)))
        throw common::FormatException("the pack is cut short");
    return v;
}

}  // namespace

int Utils::PackFiles(const std::string& folder, const std::string& packFile) {
    const fs::path root = UnderPersistent(folder);
    const fs::path target = UnderPersistent(packFile);
    if (!fs::is_directory(fs::symlink_status(root)))
        throw common::ArgumentException("not a folder: " + folder);
    std::vector<std::pair<std::string, fs::path>> files;
    std::uint64_t total = 0;
    // Regular files only; links are not followed.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file(/*follows nothing*/) || it->is_symlink()) continue;
        if (fs::equivalent(it->path(), target)) continue;
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (!StaysBelow(name)) continue;
        total += it->file_size();
        if (files.size() >= kMaxFiles || total > kMaxTotalBytes)
            throw common::ArgumentException("too much to pack in " + folder);
        files.emplace_back(name, it->path());
    }
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw common::ArgumentException("cannot write " + packFile);
    out.write(kMagic, 4);
    Put(out, static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, path] : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Put(out, static_cast<std::uint16_t>(name.size()));
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        Put(out, static_cast<std::uint64_t>(bytes.size()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out.flush()) throw common::ArgumentException("cannot write " + packFile);
    return static_cast<int>(files.size());
}

int Utils::UnpackFiles(const std::string& packFile, const std::string& folder) {
    const fs::path source = UnderPersistent(packFile);
    const fs::path root = UnderPersistent(folder);
    if (!fs::is_regular_file(fs::symlink_status(source)))
        throw common::ArgumentException("not a file: " + packFile);
    std::ifstream in(source, std::ios::binary);
    const std::uint64_t packSize = fs::file_size(source);
    char magic[4] = {};
    if (!in.read(magic, 4) || !std::equal(magic, magic + 4, kMagic))
        throw common::FormatException("not a pack");
    const auto count = Take<std::uint32_t>(in);
    if (count > kMaxFiles) throw common::FormatException("the pack holds too many files");
    // Everything is read and checked before the first file is written.
    std::vector<std::pair<std::string, std::string>> files;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto nameLen = Take<std::uint16_t>(in);
        std::string name(nameLen, '\0');
        if (!in.read(name.data(), nameLen)) throw common::FormatException("the pack is cut short");
        if (!StaysBelow(name)) throw common::FormatException("a name in the pack leaves its folder: " + name);
        const auto size = Take<std::uint64_t>(in);
        total += size;
        if (size > packSize || total > kMaxTotalBytes) throw common::FormatException("the pack is cut short");
        std::string bytes(size, '\0');
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
            throw common::FormatException("the pack is cut short");
        files.emplace_back(std::move(name), std::move(bytes));
    }
    for (const auto& [name, bytes] : files) {
        const fs::path file = root / name;
        fs::create_directories(file.parent_path());
        if (fs::is_symlink(fs::symlink_status(file)))
            throw common::FormatException("refusing to write through a link: " + name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw common::ArgumentException("cannot write " + name);
    }
    return static_cast<int>(files.size());
}

}  // namespace Kaltrin
