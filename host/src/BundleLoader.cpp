#include "host/BundleLoader.h"

#include <charconv>
#include <filesystem>

#include "common/Errors.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "framework/HostLog.h"
#include "framework/ProgramSettings.h"
#include "host/BundleSignature.h"
#include "host/GameLoadResult.h"
#include "host/GameSession.h"
#include "host/PathManager.h"

namespace Kaltrin {

namespace {

engine::Handle<BundleLoader>& Loader() {
    static engine::Handle<BundleLoader> loader;
    return loader;
}

engine::Handle<BundleLoader> EnsureLoader() {
    if (!Loader()) {
        engine::Handle<engine::SceneObject> go = engine::SceneObject::Create(BundleLoader::kObjectName);
        // A load spans several frames, so its object has to survive a scene change.
        engine::Object::KeepAcrossScenes(go);
        Loader() = go->AddComponent<BundleLoader>();
    }
    return Loader();
}

// The caps for bundles from the program's settings, in bytes; a missing or malformed value keeps
// the engine's default.
engine::AssetBundleSettings BundleSettings() {
    engine::AssetBundleSettings settings;
    auto read = [](std::string_view key, std::uint64_t& into) {
        const std::string text = framework::ProgramSettings::GetOr(key, "");
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Empty text counts as a missing setting and keeps the default without a warning.
        // Otherwise the whole text must parse: "4096" is taken, while "4096k" stops before its end
        // and "0" is refused, both with a warning.
        if (text.empty()) return;
        if (ec != std::errc() || end != text.data() + text.size() || value == 0) {
            framework::HostLog::Warning("setting \"" + std::string(key) +
                                        "\" is not a positive whole number of bytes: " + text +
                                        "; the default " + std::to_string(into) + " stays");
            return;
        }
        into = value;
    };
    read(BundleLoader::kMaxBundleBytesSetting, settings.maxBundleBytes);
    read(BundleLoader::kMaxEntryBytesSetting, settings.maxEntryBytes);
    return settings;
}

std::shared_ptr<const std::exception> LoadError(const std::string& why) {
    return std::make_shared<common::InvalidOperationException>("The asset bundle failed to load: " + why);
}

// What the bytes check of one file request found, for the cause of a refusal.
struct CheckSeen {
    bool ran = false;
    std::optional<std::string> keyProblem;  // the key settings could not check the bundle
};

// Why a file request failed: a key that cannot check it, no file at all, or the file itself.
GameLoadResult FileFailure(const std::string& path, const CheckSeen& seen) {
    if (seen.keyProblem) return GameLoadResult::BundleKey;
    std::error_code ec;
    if (!seen.ran && !std::filesystem::exists(path, ec) && !ec) return GameLoadResult::BundleMissing;
    return GameLoadResult::BundleRefused;
}

}  // namespace

engine::Handle<BundleLoader> BundleLoader::Instance() {
    return Loader();
}

void BundleLoader::LoadBundle(LoadCallback cb) {
    engine::Handle<BundleLoader> loader = EnsureLoader();
    loader->Abandon();
    loader->running_ = loader->StartRoutine(loader->LoadAssetsCoroutine(std::move(cb)));
}

void BundleLoader::Abandon() {
    if (running_) StopRoutine(running_);
    running_ = {};
    // Stopping the routine does not end its request, which may still bring in a bundle, so an
    // unfinished one moves to the list that Update walks.
    if (request_ && !request_->assetBundle()) abandoned_.push_back(std::move(request_));
    request_.reset();
}

void BundleLoader::UnloadAssetBundle() {
    engine::Handle<BundleLoader> loader = Loader();
    if (!loader || !loader->bundle) return;
    engine::Debug::Log("Unload Bundle!");
    loader->bundle->Unload(true);
    loader->bundle.Reset();
}

void BundleLoader::Update() {
    // A bundle that an abandoned load still brought in is nobody's: release it.
    std::erase_if(abandoned_, [](const std::shared_ptr<engine::AssetBundleCreateRequest>& r) {
        // An unfinished request stays listed for the next Update; a finished one leaves the list
        // even when it brought no bundle.
        if (!r->isDone()) return false;
        if (engine::Handle<engine::AssetBundle> b = r->assetBundle()) b->Unload(true);
        return true;
    });
}

engine::Routine BundleLoader::LoadAssetsCoroutine(LoadCallback cb) {
    AllAssetsLoaded = false;
    GameSession& session = *GameSession::Instance();
    const std::string name = session.gameName.value_or("");
    std::string path;
    try {
        path = PathManager::GetAssetBundlePathForGame(name);
    } catch (const common::ArgumentException& e) {
        framework::HostLog::Error("LoadAssetsCoroutine(" + name + ") : refused: " + e.what());
        GameLoadResults::Report(GameLoadResult::BundleRefused, e.what());
        cb(false, 0.5f, LoadError(e.what()));
        co_return;
    }
    framework::HostLog::Error("LoadAssetsCoroutine(" + name + ") :" + path);

    const auto seen = std::make_shared<CheckSeen>();
    request_ = engine::AssetBundle::LoadFromFileAsync(
        path,
        [path, seen](const std::vector<std::uint8_t>& bytes) {
            seen->ran = true;
            std::optional<std::string> why = BundleSignature::Check(path, bytes);
            if (why) seen->keyProblem = BundleSignature::KeyProblem();
            return why;
        },
        BundleSettings());
    const std::shared_ptr<engine::AssetBundleCreateRequest> request = request_;
    while (!request->isDone()) {
        cb(false, 0.5f * request->progress(), nullptr);
        co_await engine::WaitEndOfFrame();
    }
    bundle = request->assetBundle();
    request_.reset();
    if (!bundle) {
        GameLoadResults::Report(FileFailure(path, *seen),
                                seen->keyProblem.value_or(request->failed() ? request->error() : path));
        cb(false, 0.5f, LoadError(path + (request->failed() ? ": " + request->error() : std::string())));
        co_return;
    }

    framework::HostLog::Error("LoadAllAssetsAsync start, bundlePath = " + path);
    const std::shared_ptr<engine::AssetBundleRequest> assets = bundle->LoadAllAssetsAsync();
    while (!assets->isDone()) {
        cb(false, 0.5f + 0.5f * assets->progress(), nullptr);
        co_await engine::WaitEndOfFrame();
    }
    if (assets->failed()) {
        // Nothing half-loaded stays behind.
        bundle->Unload(true);
        bundle.Reset();
        GameLoadResults::Report(GameLoadResult::BundleRefused, path + ": " + assets->error());
        cb(false, 0.5f, LoadError(path + ": " + assets->error()));
        co_return;
    }

    GameSession& current = *GameSession::Instance();
    current.ClearAssets(false);
    framework::HostLog::Error("start AddAsset, bundlePath = " + path);
    for (const engine::Handle<engine::Object>& asset : assets->allAssets()) current.AddAsset(asset);
    framework::HostLog::Error("Finish AddAsset, bundlePath = " + path);

    AllAssetsLoaded = true;
    running_ = {};
    framework::HostLog::Error("AllAssetsLoaded = True");
    cb(true, 1.0f, nullptr);
    framework::HostLog::Error("progress cb finish");
}

void BundleLoader::Reset() {
    engine::Handle<BundleLoader> loader = Loader();
    Loader().Reset();
    if (loader) engine::Object::DestroyImmediate(loader->sceneObject());
}

}  // namespace Kaltrin
