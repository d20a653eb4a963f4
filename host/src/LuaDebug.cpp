/*
 * Writes script values as text to the host log, with one entry point for each of three levels.
 */
#include "host/LuaDebug.h"

#include "framework/HostLog.h"

namespace Kaltrin {

void LuaDebug::Log(const common::Value& message) {
    framework::HostLog::Info(message.ToString());
}
void LuaDebug::LogWarning(const common::Value& message) {
    framework::HostLog::Warning(message.ToString());
}
void LuaDebug::LogError(const common::Value& message) {
    framework::HostLog::Error(message.ToString());
}

}  // namespace Kaltrin
