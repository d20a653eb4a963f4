/*
 * Returns the host layer's process-wide state to a fresh start, script state first, then resets
 * the framework and hands back the virtual clock that tests step.
 */
#include "host/ResetForTests.h"

#include "framework/ResetForTests.h"
#include "host/BundleLoader.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/HelperTimer.h"
#include "host/Lua.h"
#include "host/Messenger.h"

namespace Kaltrin {

std::shared_ptr<engine::VirtualClock> ResetForTests() {
    Lua::DestoryInstance();
    Lua::SetScriptLoader(nullptr);
    GameSession::Reset();
    BundleLoader::Reset();
    HelperTimer::Reset();
    Messenger::Reset();
    HallLogicApi::Reset();
    return framework::ResetForTests();
}

}  // namespace Kaltrin
