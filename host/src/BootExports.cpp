/*
 * Collects the script registrations of the host classes and hands them to the script layer. The
 * list holds function pointers, so building it registers nothing by itself.
 */
#include "host/BootExports.h"

#include "framework/GameController.h"
#include "framework/GuardedPrefs.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/ImageTitle.h"
#include "host/Lua.h"
#include "host/LuaActivity.h"
#include "host/LuaBehaviour.h"
#include "host/LuaDebug.h"
#include "host/Messenger.h"
#include "host/PathManager.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"

namespace Kaltrin {

std::vector<script::RegisterFn> BootExportList() {
    return {
        &script::Register<HallLogicApi>, &script::Register<GameController>,
        &script::Register<GameSession>,  &script::Register<Lua>,
        &script::Register<LuaBehaviour>, &script::Register<LuaActivity>,
        &script::Register<LuaDebug>,     &script::Register<Messenger>,
        &script::Register<PathManager>,  &script::Register<framework::GuardedPrefs>,
        &script::Register<ImageTitle>,
    };
}

// Has to run before the first read of Lua::Inst, because the registration lists run while that
// owner is created.
void AddBootExportList() {
    script::AddEngineUIExportList();
    script::AddRegistrationList(kBootExportListName, kProgramExportOrder, &BootExportList);
}

}  // namespace Kaltrin
