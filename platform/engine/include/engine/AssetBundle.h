#pragma once
// Asset bundles: zip archives of named assets. By entry file name:
//   *.scene.json     a scene description (found by path without the suffix, or by name)
//   *.template.json  a template
//   *.sprite.json    a sprite  {"width":..,"height":..,"texture":..,"name":..}
//   anything else    a text asset named after the file without its extension
// Loading the file and loading all its assets are frame-stepped requests that spend at most a
// time budget per frame. A missing, truncated or corrupt file, anything but a regular file, a
// file or entry over its cap, or an entry whose name would leave the archive's folder, fails the
// request with an error text; nothing is half-loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Object.h"

namespace engine {

class AssetBundle;
struct SceneFile;

// Bundles come from downloads: caps on what one may make the program hold, and the time a
// frame may spend loading one (read from the injected clock; at least one step per frame).
struct AssetBundleSettings {
    std::uint64_t maxBundleBytes = 256ull << 20;  // the file, and all its entries inflated together
    std::uint64_t maxEntryBytes = 64ull << 20;    // one entry inflated
    double frameBudgetSeconds = 0.008;
};

class AssetBundleCreateRequest final : public AsyncOperation {
  public:
    static constexpr const char* kScriptName = "Engine.AssetBundleCreateRequest";
    Handle<AssetBundle> assetBundle() const { return bundle_; }
    // The file as read, once the read step has run (also when the request failed later).
    const std::vector<std::uint8_t>& bytes() const { return *bytes_; }

    template <class D>
    static void Describe(D& d) {
        d.template base<AsyncOperation>();
        d.template property<&AssetBundleCreateRequest::assetBundle>("assetBundle");
    }

  private:
    friend struct BundleAccess;
    Handle<AssetBundle> bundle_;
    std::shared_ptr<std::vector<std::uint8_t>> bytes_ = std::make_shared<std::vector<std::uint8_t>>();
};

class AssetBundleRequest final : public AsyncOperation {
  public:
    static constexpr const char* kScriptName = "Engine.AssetBundleRequest";
    // Every asset of the bundle in archive order (scenes are not assets).
    const std::vector<Handle<Object>>& allAssets() const { return assets_; }

    template <class D>
    static void Describe(D& d) {
        d.template base<AsyncOperation>();
        d.template property<&AssetBundleRequest::allAssets>("allAssets");
    }

  private:
    friend struct BundleAccess;
    std::vector<Handle<Object>> assets_;
};

class AssetBundle final : public Object {
  public:
    static constexpr const char* kScriptName = "Engine.AssetBundle";
    // Runs on the bytes after the file is read and before they are parsed; an error text fails
    // the request (the host checks the bundle's signature here).
    using BytesCheck = std::function<std::optional<std::string>(const std::vector<std::uint8_t>&)>;

    // The file is read once, into one buffer that the archive is then read from.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path,
                                                                       BytesCheck check = {},
                                                                       AssetBundleSettings settings = {});
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                         std::string origin,
                                                                         AssetBundleSettings settings = {});
    static std::vector<Handle<AssetBundle>> GetAllLoadedAssetBundles();

    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();
    // The asset of that name (first in archive order), loading it if needed; null when absent.
    // Throws FormatException naming the entry when it is malformed.
    Handle<Object> LoadAsset(const std::string& name);
    template <class T>
    Handle<T> LoadAsset(const std::string& name) {
        return HandleCast<T>(LoadAsset(name));
    }
    // The asset whose entry path, without its kind's suffix, is `path` ("ChatPanel/Cell" for
    // "ChatPanel/Cell.template.json"); null when absent. Throws like LoadAsset.
    Handle<Object> LoadAssetAtPath(const std::string& path);
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    std::optional<SceneFile> FindScene(const std::string& sceneName) const;
    // Releases the bundle; with true, every object loaded from it dies too (handles test null).
    void Unload(bool unloadAllLoadedObjects);

    template <class D>
    static void Describe(D& d) {
        d.template base<Object>();
        d.template method<&AssetBundle::Unload>("Unload");
        d.template method<&AssetBundle::LoadAllAssetsAsync>("LoadAllAssetsAsync");
        d.template method<&AssetBundle::GetAllAssetNames>("GetAllAssetNames");
    }

    ~AssetBundle() override;
    struct Impl;
    explicit AssetBundle(std::unique_ptr<Impl> impl);
    Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
