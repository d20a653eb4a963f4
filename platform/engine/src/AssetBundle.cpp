/*
 * Turns a zip archive, from a file or from memory, into an AssetBundle without stalling a frame.
 * The async calls only queue a stepper with the World and hand back a request object; the World's
 * later calls to Step read, check and open the archive, then fill in the request. Opening lists
 * and classifies the entries but inflates none of them. An asset is inflated and built when first
 * asked for and then kept on its entry, while scene text is read afresh at each lookup. The World
 * owns the bundle and the objects made from it, so Unload has to hand both back through it.
 */
#include <zip.h>

#include <algorithm>

#include "Description.h"
#include "Paths.h"
#include "World.h"
#include "common/Files.h"
#include "engine/AssetBundle.h"
#include "engine/Debug.h"
#include "engine/SceneManager.h"

namespace engine {

using detail::World;

namespace {
enum class EntryKind { Text, Sprite, Template, Scene, Added };

// The length test comes first because s.size() - suffix.size() is unsigned and would wrap for a
// string shorter than the suffix.
bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// The first registered suffix that fits wins, so where two suffixes overlap their order of
// registration decides. The pointer leads into the shared list and should not be kept across a
// later registration, which may move the elements.
const detail::AssetFileKind* AddedKindOf(const std::string& file) {
    for (const auto& kind : detail::AssetFileKinds())
        if (EndsWith(file, kind.suffix)) return &kind;
    return nullptr;
}
}  // namespace

// State behind one open archive. The zip handle reads straight from the bytes buffer, so the
// buffer has to live at least as long as the handle.
struct AssetBundle::Impl {
    struct Entry {
        zip_uint64_t index;
        std::string path;       // inside the archive
        std::string name;       // asset or scene name
        std::string scenePath;  // the path without its kind's suffix
        EntryKind kind;
        AssetFileReader reader = nullptr;  // of an added kind
        Handle<Object> loaded;
        zip_uint64_t size = 0;  // as the archive declares it, checked against the caps
    };

    std::string origin;
    AssetBundleSettings settings;
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    zip_t* zip = nullptr;
    std::vector<Entry> entries;

    // The destructor body runs before the members are destroyed, so the archive is closed while
    // the buffer under it still exists. The handle is null when Open failed early, hence the test.
    ~Impl() {
        if (zip) zip_discard(zip);
    }

    std::string Where(const Entry& e) const { return origin + ":" + e.path; }

    // Inflates one entry into memory in chunks of up to 16384 bytes. Failures surface as
    // FormatException carrying origin and entry path, and the libzip file handle is closed on the
    // error paths too.
    std::vector<std::uint8_t> Read(const Entry& e) const {
        zip_file_t* f = zip_fopen_index(zip, e.index, 0);
        if (!f) throw common::FormatException(Where(e) + ": cannot open entry: " + zip_strerror(zip));
        std::vector<std::uint8_t> out;
        out.reserve(e.size);
        std::uint8_t buf[16384];
        for (;;) {
            zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                // The error text belongs to the file handle, so it is copied before zip_fclose
                // releases it.
                std::string why = zip_file_strerror(f);
                zip_fclose(f);
                throw common::FormatException(Where(e) + ": corrupt entry: " + why);
            }
            if (n == 0) break;
            // The declared size passed the caps; inflating stops where it is exceeded.
            if (static_cast<zip_uint64_t>(n) > e.size - out.size()) {
                zip_fclose(f);
                throw common::FormatException(Where(e) +
                                              ": corrupt entry: it inflates past its declared size");
            }
            // Only chunks that fit get here, so out.size() never passes e.size and the unsigned
            // subtraction in the test cannot wrap. With a declared size of 20000, a first chunk of
            // 16384 leaves room for 3616 bytes.
            out.insert(out.end(), buf, buf + n);
        }
        if (zip_fclose(f) != 0) throw common::FormatException(Where(e) + ": corrupt entry");
        return out;
    }

    // Makes the entry's object (once); throws FormatException for a malformed entry.
    Handle<Object> Load(Entry& e, AssetBundle& owner) {
        if (e.loaded) return e.loaded;
        auto bytes = Read(e);
        // A view into the local buffer, valid only during this call and not to be used once the
        // Text case has moved the buffer away.
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto& w = World::Instance();
        switch (e.kind) {
            case EntryKind::Text:
                e.loaded = Handle<Object>(w.OwnAsset(std::make_unique<TextAsset>(e.name, std::move(bytes))));
                break;
            case EntryKind::Sprite:
                e.loaded = Handle<Object>(w.OwnAsset(detail::ParseSprite(text, Where(e), e.name)));
                break;
            case EntryKind::Template: {
                auto desc = detail::ParseTemplate(text, Where(e));
                // Ties the description to its bundle while it can still be changed; Template keeps
                // it as a pointer to const.
                desc->bundle = Handle<AssetBundle>(&owner);
                e.loaded = Handle<Object>(w.OwnAsset(std::make_unique<Template>(e.name, std::move(desc))));
                break;
            }
            case EntryKind::Added:
                e.loaded = detail::ReadAddedAsset(e.reader, text, Where(e), e.name);
                break;
            // Scenes never become objects. Their text goes out through FindScene, so e.loaded
            // stays empty here.
            case EntryKind::Scene:
                return {};
        }
        return e.loaded;
    }

    // Opens the archive and lists its entries; returns an error text or nothing.
    std::optional<std::string> Open() {
        // libzip reads zero bytes as an empty archive; a bundle file never is.
        if (bytes->empty()) return origin + ": not a valid bundle archive: the file is empty";
        zip_error_t err;
        zip_error_init(&err);
        // The 0 tells libzip not to free the buffer, which stays owned by the shared pointer in
        // bytes.
        zip_source_t* src = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &err);
        if (!src) {
            std::string why = zip_error_strerror(&err);
            zip_error_fini(&err);
            return origin + ": " + why;
        }
        zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!zip) {
            std::string why = zip_error_strerror(&err);
            // zip_open_from_source takes over the source only on success, so after a failure it
            // must be freed here.
            zip_source_free(src);
            zip_error_fini(&err);
            return origin + ": not a valid bundle archive: " + why;
        }
        zip_error_fini(&err);
        zip_int64_t count = zip_get_num_entries(zip, 0);
        zip_uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            // The raw flag gives the name bytes as stored, without conversion to another encoding.
            const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!raw) return origin + ": unreadable entry name at index " + std::to_string(i);
            std::string path = raw;
            if (!path.empty() && path.back() == '/') {
                // The trailing slash is cut off first, so that the path check sees an ordinary
                // relative path. Folders are checked like files although they add no entry.
                if (!common::IsSafeRelativePath(path.substr(0, path.size() - 1)))
                    return origin + ": entry '" + path + "' would leave the archive's folder";
                continue;  // a folder
            }
            if (!common::IsSafeRelativePath(path))
                return origin + ": entry '" + path + "' would leave the archive's folder";
            zip_stat_t st;
            zip_stat_init(&st);
            // The size is usable only if libzip marks it valid. The caps below and the limit in
            // Read both depend on it.
            if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return origin + ": entry '" + path + "' has no size";
            if (st.size > settings.maxEntryBytes)
                return origin + ": entry '" + path + "' inflates to " + std::to_string(st.size) +
                       " bytes, more than the cap of " + std::to_string(settings.maxEntryBytes);
            // The sum is tested after each entry, so listing stops at the first one that takes the
            // bundle over its cap. With a cap of 100, sizes 60, 30 and 20 fail at the third, where
            // the total reaches 110.
            total += st.size;
            if (total > settings.maxBundleBytes)
                return origin + ": the entries inflate to more than the cap of " +
                       std::to_string(settings.maxBundleBytes) + " bytes";
            Entry e{static_cast<zip_uint64_t>(i), path, {}, {}, EntryKind::Text, nullptr, {}, st.size};
            std::string file = detail::LastSegment(path);
            // Cuts the same suffix from the file name and from the full path: "ui/Menu.scene.json"
            // gives the name "Menu" and the scenePath "ui/Menu".
            auto strip = [&](std::string_view suffix) {
                e.name = file.substr(0, file.size() - suffix.size());
                e.scenePath = path.substr(0, path.size() - suffix.size());
            };
            // The built-in suffixes are tried before the added ones, so a registered kind such as
            // ".json" cannot claim a scene, template or sprite file.
            if (EndsWith(file, ".scene.json")) {
                e.kind = EntryKind::Scene;
                strip(".scene.json");
            } else if (EndsWith(file, ".template.json")) {
                e.kind = EntryKind::Template;
                strip(".template.json");
            } else if (EndsWith(file, ".sprite.json")) {
                e.kind = EntryKind::Sprite;
                strip(".sprite.json");
            } else if (const auto* kind = AddedKindOf(file)) {
                e.kind = EntryKind::Added;
                // The reader is copied into the entry. Registering another reader for this suffix
                // later does not affect bundles already opened.
                e.reader = kind->reader;
                strip(kind->suffix);
            } else {
                // Whatever matches no kind stays a Text entry and loses only its last extension:
                // "a/b.tar.gz" gets the name "b.tar" and the scenePath "a/b.tar". A name whose
                // only dot comes first, like ".cfg", is kept whole.
                auto dot = file.find_last_of('.');
                e.name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
                e.scenePath = path.substr(0, path.size() - (file.size() - e.name.size()));
            }
            entries.push_back(std::move(e));
        }
        return std::nullopt;
    }
};

// The one place where the steppers write the private state of the request objects. Finish, Fail
// and Done each mark the request as done, so a stepper should return true right after calling one
// of them.
struct BundleAccess {
    static void Finish(AssetBundleCreateRequest& r, Handle<AssetBundle> b) {
        r.bundle_ = std::move(b);
        r.progress_ = 1;
        r.done_ = true;
    }
    template <class R>
    static void Fail(R& r, std::string error) {
        // Logged before the next line moves the text away.
        Debug::LogError(error);
        r.error_ = std::move(error);
        r.done_ = true;
    }
    template <class R>
    static void Progress(R& r, float p) {
        r.progress_ = p;
    }
    static auto& Bytes(AssetBundleCreateRequest& r) { return r.bytes_; }
    static void Done(AssetBundleRequest& r, std::vector<Handle<Object>> assets) {
        r.assets_ = std::move(assets);
        r.progress_ = 1;
        r.done_ = true;
    }
};

namespace {

// Carries one bundle request through its stages: 0 opens the file or tests the size, 1 reads and
// checks the bytes, 2 opens the archive. Step returns true once the request has succeeded or
// failed, and false to be called again.
class CreateStep final : public detail::Stepper {
  public:
    CreateStep(std::shared_ptr<AssetBundleCreateRequest> r, std::string path, AssetBundle::BytesCheck check,
               bool fromFile, AssetBundleSettings settings)
        : req_(std::move(r)),
          path_(std::move(path)),
          check_(std::move(check)),
          fromFile_(fromFile),
          settings_(settings) {}

    bool Step() override {
        auto& bytes = *BundleAccess::Bytes(*req_);
        // Runs once. On success it falls through into stage 1 within the same step.
        if (stage_ == 0) {
            stage_ = 1;
            if (fromFile_) {
                if (auto why = file_.Open(path_, settings_.maxBundleBytes, bytes)) {
                    BundleAccess::Fail(*req_, "cannot open bundle file: " + *why);
                    return true;
                }
            } else if (bytes.size() > settings_.maxBundleBytes) {
                BundleAccess::Fail(*req_, "bundle '" + path_ + "' is larger than " +
                                              std::to_string(settings_.maxBundleBytes) + " bytes");
                return true;
            }
        }
        if (stage_ == 1) {
            // Bytes from memory are complete from the start, so they skip the reading and go
            // straight to the check.
            if (fromFile_ && !file_.done()) {
                if (auto why = ReadForAFrame(bytes)) {
                    BundleAccess::Fail(*req_, "cannot read bundle file: " + *why);
                    return true;
                }
                if (!file_.done()) {
                    // Reading fills the first half of the progress range: 3 MB read of a 12 MB
                    // file reports 0.125.
                    BundleAccess::Progress(*req_, 0.5f * static_cast<float>(file_.bytesRead()) /
                                                      static_cast<float>(file_.size()));
                    return false;
                }
            }
            stage_ = 2;
            // The caller's check sees the complete bytes before libzip parses them. A returned
            // text refuses the bundle and ends the request.
            if (check_) {
                if (auto why = check_(bytes)) {
                    BundleAccess::Fail(*req_, "bundle '" + path_ + "' refused: " + *why);
                    return true;
                }
            }
            BundleAccess::Progress(*req_, 0.5f);
            // Ends the step here, so opening the archive falls into a later step and does not add
            // to the time already spent reading.
            return false;
        }
        auto impl = std::make_unique<AssetBundle::Impl>();
        impl->origin = path_;
        impl->settings = settings_;
        impl->bytes = BundleAccess::Bytes(*req_);  // shared, not copied: libzip reads this buffer
        if (auto why = impl->Open()) {
            BundleAccess::Fail(*req_, *why);
            return true;
        }
        auto& w = World::Instance();
        // The World takes ownership and the raw pointer only borrows. AddBundle then puts the
        // bundle among those that GetAllLoadedAssetBundles and Resources::Load go through.
        auto* bundle = static_cast<AssetBundle*>(w.OwnAsset(std::make_unique<AssetBundle>(std::move(impl))));
        bundle->SetName(detail::LastSegment(path_));
        w.AddBundle(bundle);
        BundleAccess::Finish(*req_, Handle<AssetBundle>(bundle));
        return true;
    }

  private:
    // Reads until the file is done or the frame budget is used up. The clock is looked at only
    // after a chunk, so even a zero budget makes progress, and a step can overrun by the time one
    // chunk takes.
    std::optional<std::string> ReadForAFrame(std::vector<std::uint8_t>& bytes) {
        constexpr std::size_t kChunk = 1 << 20;
        const IClock& clock = World::Instance().clock();
        const double start = clock.Seconds();
        do {
            if (auto why = file_.ReadSome(bytes, kChunk)) return why;
        } while (!file_.done() && clock.Seconds() - start < settings_.frameBudgetSeconds);
        return std::nullopt;
    }

    std::shared_ptr<AssetBundleCreateRequest> req_;
    std::string path_;
    AssetBundle::BytesCheck check_;
    bool fromFile_;
    AssetBundleSettings settings_;
    common::RegularFileReader file_;
    int stage_ = 0;
};

// Loads the bundle's non-scene entries in archive order, spread over several steps. Between steps
// next_ remembers the position, assets_ collects the result, and made_ holds just the objects this
// request created, for undoing them on failure.
class LoadAllStep final : public detail::Stepper {
  public:
    LoadAllStep(std::shared_ptr<AssetBundleRequest> r, Handle<AssetBundle> b)
        : req_(std::move(r)), bundle_(std::move(b)) {}

    bool Step() override {
        // Looked up again in each step, since the bundle may be unloaded between two of them.
        AssetBundle* b = bundle_.Get();
        if (!b) {
            Abandon();
            BundleAccess::Fail(*req_, "the bundle was unloaded while its assets were loading");
            return true;
        }
        auto& entries = b->impl().entries;
        const IClock& clock = World::Instance().clock();
        const double start = clock.Seconds();
        try {
            // At least one asset per frame, then as many as the frame's budget allows.
            for (bool first = true; next_ < entries.size(); ++next_) {
                auto& e = entries[next_];
                if (e.kind == EntryKind::Scene) continue;
                // Tested before an entry is loaded, so next_ still points at the entry on which
                // the next step has to resume.
                if (!first && clock.Seconds() - start >= b->impl().settings.frameBudgetSeconds) break;
                first = false;
                // Must be read before Load, which fills e.loaded. Assets that were loaded earlier
                // stay out of made_ and so survive an Abandon.
                bool fresh = !e.loaded;
                Handle<Object> h = b->impl().Load(e, *b);
                if (fresh) made_.push_back(h);
                assets_.push_back(h);
            }
        } catch (const std::exception& ex) {
            Abandon();
            BundleAccess::Fail(*req_, ex.what());
            return true;
        }
        if (next_ < entries.size()) {
            // Scenes count as entries here although they are skipped: standing at entry 4 of 10
            // reports 0.4.
            BundleAccess::Progress(*req_, static_cast<float>(next_) / static_cast<float>(entries.size()));
            return false;
        }
        BundleAccess::Done(*req_, std::move(assets_));
        return true;
    }

  private:
    void Abandon() {
        // Nothing half-loaded: objects this request made die again.
        for (auto& h : made_) Object::DestroyImmediate(h);
        assets_.clear();
    }
    std::shared_ptr<AssetBundleRequest> req_;
    Handle<AssetBundle> bundle_;
    std::size_t next_ = 0;
    std::vector<Handle<Object>> assets_;
    std::vector<Handle<Object>> made_;
};

}  // namespace

AssetBundle::AssetBundle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
AssetBundle::~AssetBundle() = default;

// Does not touch the file yet. A missing or oversized file shows up later, as an error on the
// returned request.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path,
                                                                         BytesCheck check,
                                                                         AssetBundleSettings settings) {
    auto req = std::make_shared<AssetBundleCreateRequest>();
    World::Instance().AddOperation(std::make_shared<CreateStep>(req, path, std::move(check), true, settings));
    return req;
}

// The bytes move into the request, where CreateStep finds them. The origin stands in for a path:
// it labels error messages, and its last segment becomes the bundle's name.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                           std::string origin,
                                                                           AssetBundleSettings settings) {
    auto req = std::make_shared<AssetBundleCreateRequest>();
    *BundleAccess::Bytes(*req) = std::move(bytes);
    World::Instance().AddOperation(
        std::make_shared<CreateStep>(req, std::move(origin), BytesCheck{}, false, settings));
    return req;
}

std::vector<Handle<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<Handle<AssetBundle>> out;
    for (AssetBundle* b : World::Instance().bundles()) out.emplace_back(b);
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
    auto req = std::make_shared<AssetBundleRequest>();
    World::Instance().AddOperation(std::make_shared<LoadAllStep>(req, Handle<AssetBundle>(this)));
    return req;
}

// Tries entries of the same name in archive order until accept takes one, so a text and a sprite
// can share a name. Entries that accept turns down have been loaded by then and stay loaded. A
// malformed entry throws out of the search.
Handle<Object> detail::FindBundleAsset(AssetBundle& bundle, const std::string& name,
                                       const std::function<bool(Object&)>& accept) {
    for (auto& e : bundle.impl().entries) {
        if (e.kind == EntryKind::Scene || e.name != name) continue;
        Handle<Object> h = bundle.impl().Load(e, bundle);
        if (h && accept(*h)) return h;
    }
    return {};
}

// The path is the one inside the archive without its suffix, such as "ui/Menu". If several entries
// share it, the first in the archive is returned.
Handle<Object> AssetBundle::LoadAssetAtPath(const std::string& path) {
    for (auto& e : impl_->entries)
        if (e.kind != EntryKind::Scene && e.scenePath == path) return impl_->Load(e, *this);
    return {};
}

Handle<Object> AssetBundle::LoadAsset(const std::string& name) {
    return detail::FindBundleAsset(*this, name, [](Object&) { return true; });
}

// Names lack their folders, so "a/x.txt" and "b/x.txt" both appear as "x".
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : impl_->entries)
        if (e.kind != EntryKind::Scene) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (auto& e : impl_->entries)
        if (e.kind == EntryKind::Scene) out.push_back(e.scenePath);
    return out;
}

// Accepts either the full scene path or the bare name, and the first entry matching either one
// wins. A read error is logged and ends the search with nothing instead of throwing.
std::optional<SceneFile> AssetBundle::FindScene(const std::string& sceneName) const {
    for (auto& e : impl_->entries) {
        if (e.kind != EntryKind::Scene || (e.scenePath != sceneName && e.name != sceneName)) continue;
        try {
            auto bytes = impl_->Read(e);
            return SceneFile{impl_->Where(e), std::string(bytes.begin(), bytes.end())};
        } catch (const std::exception& ex) {
            Debug::LogError(ex.what());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// With false, the objects already made stay alive, since the World owns them and not the bundle.
// With true they are destroyed first, while the entries that refer to them still exist.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    auto& w = World::Instance();
    if (unloadAllLoadedObjects)
        for (auto& e : impl_->entries)
            if (e.loaded) Object::DestroyImmediate(e.loaded);
    w.RemoveBundle(this);
    // Ownership comes back into a local, which keeps this object valid for the MarkDead call
    // below. No member may be touched after the function returns.
    auto owned = w.ReleaseAsset(this);  // this dies at the end of the function
    if (owned) MarkDead();
}

}  // namespace engine
