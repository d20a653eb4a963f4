#pragma once
// The client's exit statuses. Each cause has its own, so that a caller (a script, CI, a launcher)
// can tell why the client ended; `--help` lists them from kExitStatusMeanings, the README too.
namespace app {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitSettings = 3,
    kExitStopUnreached = 10,
    // The boot did not reach the start of the game's entry script (kExitBootFirst and above):
    kExitBundleMissing = 20,
    kExitBundleKey = 21,
    kExitBundleRefused = 22,
    kExitSceneFailed = 23,
    kExitEntryFailed = 24,
};

inline constexpr int kExitBootFirst = kExitBundleMissing;

struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {kExitOk, "the time given by --seconds ran out, or the client was interrupted"},
    {kExitFailed, "an error the program did not foresee (the log says which)"},
    {kExitUsage, "a bad command line"},
    {kExitSettings,
     "the settings file cannot be read (no regular file, over 1 MB) or has a line that is not "
     "\"key = value\""},
    {kExitStopUnreached,
     "a stop request or the script time budget could not end the running script: the program ended "
     "on its own"},
    {kExitBundleMissing, "there is no bundle file for the game"},
    {kExitBundleKey,
     "no usable bundle key: none set (without --allow-unsigned-bundles), or not 64 hex digits"},
    {kExitBundleRefused,
     "the bundle was refused: over its cap, no regular file, no zip archive, unsigned or not matching its "
     "signature, or an asset in it malformed"},
    {kExitSceneFailed, "the game's scene could not be loaded"},
    {kExitEntryFailed, "the entry script did not compile, raised an error or returned no table"},
};

}  // namespace app
