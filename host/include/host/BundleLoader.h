#pragma once
// Loads the asset bundle of the session's game into the session's asset table, reporting
// progress through a callback. One loader per process, on the scene object
// "Kaltrin.BundleLoader" that is kept across scene changes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Behaviour.h"

namespace Kaltrin {

// done, progress 0..1, and the error that ended the load (none while it runs or when it succeeded).
using LoadCallback = std::function<void(bool done, float progress, std::shared_ptr<const std::exception> e)>;

class BundleLoader : public engine::Behaviour {
  public:
    static constexpr const char* kObjectName = "Kaltrin.BundleLoader";
    static constexpr const char* MessageUnloadBundle = "MessageUnloadBundle";
    // Program settings: caps in bytes for a bundle (its file, and its entries inflated together)
    // and for one entry inflated; unset, the engine's defaults (256 MB and 64 MB) hold.
    static constexpr std::string_view kMaxBundleBytesSetting = "bundle_max_bytes";
    static constexpr std::string_view kMaxEntryBytesSetting = "bundle_entry_max_bytes";

    // Loads the bundle of GameSession::Instance()'s game. A load that is still running is
    // abandoned first: only the latest load reports.
    static void LoadBundle(LoadCallback cb);
    // Unloads the held bundle, with every object loaded from it.
    static void UnloadAssetBundle();

    static engine::Handle<BundleLoader> Instance();
    // Destroys the loader object (tests).
    static void Reset();

    bool AllAssetsLoaded = false;
    engine::Handle<engine::AssetBundle> bundle;

  protected:
    void Update() override;

  private:
    engine::Routine LoadAssetsCoroutine(LoadCallback cb);
    void Abandon();

    engine::RoutineRef running_;
    std::shared_ptr<engine::AssetBundleCreateRequest> request_;
    // Requests of abandoned loads: their bundles are unloaded once they arrive.
    std::vector<std::shared_ptr<engine::AssetBundleCreateRequest>> abandoned_;
};

}  // namespace Kaltrin
