#pragma once
// Static helpers for scripts: UI fades and moves (through the tween core), pointer-over-UI tests,
// platform and channel flags, and the phone services. This headless client has no web view,
// vibration or picture sharing: those members record what was asked, say on the log that nothing
// was done, and act on nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "tween/TweenHub.h"

namespace Kaltrin {

class API {
  public:
    static constexpr const char* kScriptName = "Kaltrin.API";

    static std::shared_ptr<TweenKit::ValueTween<float>> UIFade(engine::Handle<engine::Graphic> g, float alpha,
                                                               float duration);
    static std::shared_ptr<TweenKit::ValueTween<engine::Vector3>> UIMove(engine::Handle<engine::Transform> t,
                                                                         engine::Vector3 to, float duration);
    // No pointer reaches this client, so no pointer is ever over the UI.
    static bool IsPointerOverUI() { return false; }
    static bool IsAndroid() { return false; }
    static bool IsIOS() { return false; }
    static bool IsEditor() { return false; }
    static std::string GetPlatform() { return "Headless"; }
    static int GetChannel();

    // The address asked for is recorded; no web view opens, so none is ever open.
    static void OpenWebView(const std::string& url);
    static void CloseWebView();
    static bool IsWebViewOpen() { return false; }
    static std::optional<std::string> WebViewUrl() { return webViewUrl_; }
    static void Vibrate();
    static int VibrateRequests() { return vibrations_; }
    static void SharePicture(const std::string& path);
    static std::optional<std::string> LastSharedPicture() { return sharedPicture_; }

    // Forgets the recorded requests (tests).
    static void Reset();

    template <class D>
    static void Describe(D& d) {
        using T = API;
        d.template staticMethod<&T::UIFade>("UIFade");
        d.template staticMethod<&T::UIMove>("UIMove");
        d.template staticMethod<&T::IsPointerOverUI>("IsPointerOverUI");
        d.template staticMethod<&T::IsAndroid>("IsAndroid");
        d.template staticMethod<&T::IsIOS>("IsIOS");
        d.template staticMethod<&T::IsEditor>("IsEditor");
        d.template staticMethod<&T::GetPlatform>("GetPlatform");
        d.template staticMethod<&T::GetChannel>("GetChannel");
        d.template staticMethod<&T::OpenWebView>("OpenWebView");
        d.template staticMethod<&T::CloseWebView>("CloseWebView");
        d.template staticMethod<&T::IsWebViewOpen>("IsWebViewOpen");
        d.template staticMethod<&T::Vibrate>("Vibrate");
        d.template staticMethod<&T::SharePicture>("SharePicture");
    }

  private:
    static inline std::optional<std::string> webViewUrl_;
    static inline int vibrations_ = 0;
    static inline std::optional<std::string> sharedPicture_;
};

// An on-screen log that keeps its last `MaxLines` lines (this client has no screen: the lines are
// kept for scripts to read and are written to the host log as well).
class ScreenLogger {
  public:
    static constexpr const char* kScriptName = "Kaltrin.ScreenLogger";

    static void Log(const std::string& line);
    static void Clear();
    static std::string Text();
    static int LineCount();
    static int MaxLines();
    // At least 1.
    static void SetMaxLines(int lines);

    template <class D>
    static void Describe(D& d) {
        using T = ScreenLogger;
        d.template staticMethod<&T::Log>("Log");
        d.template staticMethod<&T::Clear>("Clear");
        d.template staticProperty<&T::Text>("Text");
        d.template staticProperty<&T::LineCount>("LineCount");
        d.template staticProperty<&T::MaxLines, &T::SetMaxLines>("MaxLines");
    }
};

// Packs the files of a folder into one file and back. Both sides stay inside the persistent
// resource folder: scripts come from downloads, so their paths may not reach elsewhere, no step of
// a path below the folder may be a link, and nothing is written over the files the client reads at
// boot (the settings store's files, a game's bundle "game.*", a signature "*.sig", in any folder).
// What packing and unpacking write in one run has a total budget (the program setting
// "pack_write_budget"); a pack or unpack that would pass it is refused before its first byte.
// Refusals are ArgumentExceptions whose text says why, written to the log as warnings too.
class Utils {
  public:
    static constexpr const char* kScriptName = "Kaltrin.Utils";
    static constexpr std::size_t kMaxFiles = 10000;
    static constexpr std::uint64_t kMaxTotalBytes = 256ull << 20;
    static constexpr const char* kWriteBudgetSetting = "pack_write_budget";
    static constexpr std::uint64_t kDefaultWriteBudget = 64ull << 20;

    // Relative paths under the persistent folder. Returns the number of files packed; throws
    // common::ArgumentException for a path that leaves the folder or a refused one. The pack's
    // size is its header (8 bytes) and per file 10 bytes, the name and the content.
    static int PackFiles(const std::string& folder, const std::string& packFile);
    // Returns the number of files written; throws common::FormatException for a damaged pack or
    // one whose names would leave the target folder. Its size is the sum of the files' contents.
    static int UnpackFiles(const std::string& packFile, const std::string& folder);

    // The total budget in bytes (kDefaultWriteBudget until the program sets it), what has been
    // written against it, and a fresh start of both (tests).
    static void SetWriteBudget(std::uint64_t bytes);
    static std::uint64_t WriteBudget();
    static std::uint64_t BytesWritten();
    static void ResetWriteBudget();

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&Utils::PackFiles>("PackFiles");
        d.template staticMethod<&Utils::UnpackFiles>("UnpackFiles");
    }
};

}  // namespace Kaltrin
