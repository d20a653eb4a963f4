#pragma once
// The host classes registered for scripts in this suite's tests (the program's own list lives
// in a layer above this one).
#include "framework/GameController.h"
#include "framework/GuardedPrefs.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/ImageTitle.h"
#include "host/Lua.h"
#include "host/LuaBehaviour.h"
#include "host/LuaDebug.h"
#include "host/Messenger.h"
#include "host/PathManager.h"
#include "script/Bind.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"
#include "script/Registration.h"

namespace Kaltrin::testing {

inline std::vector<script::RegisterFn> HostClasses() {
    return {
        &script::Register<HallLogicApi>,
        &script::Register<GameController>,
        &script::Register<GameSession>,
        &script::Register<Lua>,
        &script::Register<LuaBehaviour>,
        &script::Register<LuaDebug>,
        &script::Register<Messenger>,
        &script::Register<PathManager>,
        &script::Register<framework::GuardedPrefs>,
        &script::Register<ImageTitle>,
    };
}

inline void AddHostClasses() {
    script::AddEngineUIExportList();
    script::AddRegistrationList("test.host", 3, &HostClasses);
}

}  // namespace Kaltrin::testing
