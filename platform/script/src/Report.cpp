#include <lua.hpp>

#include "framework/HostLog.h"
#include "script/Bridge.h"

namespace script {

void ReportCallbackError(const std::exception& error) {
    framework::HostLog::Error("script callback failed", error);
}

}  // namespace script
