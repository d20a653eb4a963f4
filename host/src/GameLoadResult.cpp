#include "host/GameLoadResult.h"

namespace Kaltrin {

namespace {

GameLoadResults::Listener& TheListener() {
    static GameLoadResults::Listener listener;
    return listener;
}

}  // namespace

void GameLoadResults::Listen(Listener listener) {
    TheListener() = std::move(listener);
}

void GameLoadResults::Report(GameLoadResult result, const std::string& why) {
    // A copy: the listener may replace itself.
    const Listener listener = TheListener();
    if (listener) listener(result, why);
}

}  // namespace Kaltrin
