#pragma once
// Errors raised by scripts, as native code sees them.
#include <lua.hpp>

#include <string>

#include "common/Errors.h"

namespace script {

// A script error that reached native code. Its message is the error's full text; its source is
// the position prefix that the runtime put in front of it ("lua_main:3: "), or empty.
class ScriptError : public common::Exception {
  public:
    explicit ScriptError(const std::string& message);
    ScriptError(const std::string& message, std::string source);
    const std::string& Source() const noexcept { return source_; }
    const char* KindName() const noexcept override { return "LuaException"; }

  private:
    std::string source_;
};

// The error value on top of the stack as a ScriptError (the value is left in place).
ScriptError ErrorFromStack(lua_State* L);

// The position prefix of a runtime error text ("name:12: "), or empty when it has none.
std::string SourceOf(const std::string& text);

}  // namespace script
