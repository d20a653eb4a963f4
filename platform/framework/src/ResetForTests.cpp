#include "framework/ResetForTests.h"

#include "engine/Engine.h"
#include "framework/AppFolders.h"
#include "framework/GuardedPrefs.h"
#include "framework/HostLog.h"
#include "framework/NetMsgDispatcher.h"
#include "framework/ProgramSettings.h"

namespace framework {

std::shared_ptr<engine::VirtualClock> ResetForTests() {
    GuardedPrefs::Reset();
    ProgramSettings::Reset();
    AppFolders::Reset();
    NetMsgDispatcher::Reset();
    HostLog::Reset();
    return engine::ResetForTests();
}

}  // namespace framework
