#pragma once
// What the script debugger shows of one value: its name, type, text and whether it is a plain
// value (nil, boolean, number or text) rather than something to open (a table, function, object).
#include <string>

#include "common/Value.h"
#include "engine/Behaviour.h"

namespace exports {

struct LuaValueInfo {
    static constexpr const char* kScriptName = "LuaValueInfo";

    std::string name;
    std::string valueType;
    std::string valueStr;
    bool isValue = false;

    template <class D>
    static void Describe(D& d) {
        d.template field<&LuaValueInfo::name>("name");
        d.template field<&LuaValueInfo::valueType>("valueType");
        d.template field<&LuaValueInfo::valueStr>("valueStr");
        d.template field<&LuaValueInfo::isValue>("isValue");
        d.template constructor<>();
    }
};

class LuaDebugTool {
  public:
    static constexpr const char* kScriptName = "LuaDebugTool";

    // The runtime's type name of a value ("nil", "Boolean", "Double", "String", "LuaTable", ...).
    static std::string GetTypeName(const common::Value& value);
    static LuaValueInfo GetValueInfo(const std::string& name, const common::Value& value);

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&LuaDebugTool::GetTypeName>("GetTypeName");
        d.template staticMethod<&LuaDebugTool::GetValueInfo>("GetValueInfo");
        d.template constructor<>();
    }
};

// The returned-from-background flag: set when the application comes back from a pause, cleared
// by whoever handles the return. The component relays the engine's pause events to it.
class BackgroundProgram : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "BackgroundProgram";

    static bool IsHouTaiBack() { return houTaiBack_; }
    static void SetIsHouTaiBack(bool v) { houTaiBack_ = v; }

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template staticProperty<&BackgroundProgram::IsHouTaiBack, &BackgroundProgram::SetIsHouTaiBack>(
            "IsHouTaiBack");
    }

  protected:
    void OnApplicationPause(bool paused) override {
        if (!paused) houTaiBack_ = true;
    }

  private:
    static inline bool houTaiBack_ = false;
};

}  // namespace exports
