#pragma once
// Log helpers for scripts: their lines go to the host logger.
#include "common/Value.h"

namespace Kaltrin {

class LuaDebug {
  public:
    static constexpr const char* kScriptName = "Kaltrin.LuaDebug";

    static void Log(const common::Value& message);
    static void LogWarning(const common::Value& message);
    static void LogError(const common::Value& message);
    // This headless client is no phone build.
    static bool IsMobileGame() { return false; }

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&LuaDebug::Log>("Log");
        d.template staticMethod<&LuaDebug::LogWarning>("LogWarning");
        d.template staticMethod<&LuaDebug::LogError>("LogError");
        d.template staticMethod<&LuaDebug::IsMobileGame>("IsMobileGame");
    }
};

}  // namespace Kaltrin
