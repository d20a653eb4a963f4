#pragma once
// The client's exit statuses. Each cause has its own, so that a caller (a script, CI, a launcher)
// can tell why the client ended; `--help` and the README list them.
namespace app {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,          // an error the program did not foresee; the log line says which
    kExitUsage = 2,           // a bad command line
    kExitSettings = 3,        // the settings file cannot be read or has a line that is not "key = value"
    kExitStopUnreached = 10,  // a stop request or the script time budget could not end the running
                              // script: the program ended on its own
    // The boot did not reach the start of the game's entry script:
    kExitBundleMissing = 20,  // there is no bundle file for the game
    kExitBundleKey = 21,      // no usable bundle key: none set (and unsigned bundles not allowed),
                              // or not 64 hex digits
    kExitBundleRefused = 22,  // the bundle was refused: over its cap, no regular file, no zip archive,
                              // unsigned or not matching its signature, or an asset in it malformed
    kExitSceneFailed = 23,    // the game's scene could not be loaded
    kExitEntryFailed = 24,    // the entry script did not compile, raised an error or returned no table
};

}  // namespace app
