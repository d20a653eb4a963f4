#pragma once
// How a game load ends, for the program that runs the session: the bundle loader, the session and
// the script activity tell one listener whether the load reached the entry script's start, or which
// step stopped it and why. Each step logs as it always has; this only lets the program end with a
// status of its own for each cause.
#include <functional>
#include <string>

namespace Kaltrin {

enum class GameLoadResult {
    Started,        // the entry script ran and its table was bound, its "Start" called
    BundleMissing,  // there is no bundle file for the game
    BundleKey,      // no usable bundle key: none set while unsigned bundles are refused, or malformed
    BundleRefused,  // the bundle was refused: over its cap, no regular file, unsigned, signed
                    // wrongly, no archive, or an asset in it malformed
    SceneFailed,    // the game scene could not be loaded
    EntryFailed,    // the entry script did not compile, raised an error or returned no table
};

class GameLoadResults {
  public:
    // `why`: the failing step's own text (for Started, the entry script's name).
    using Listener = std::function<void(GameLoadResult result, const std::string& why)>;

    // The one listener; an empty one listens to nothing.
    static void Listen(Listener listener);
    static void Report(GameLoadResult result, const std::string& why);
};

}  // namespace Kaltrin
