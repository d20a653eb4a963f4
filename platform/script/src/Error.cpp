/*
 * Turns Lua error values into exceptions and picks out the source position at the front of a
 * message, which is stored beside the whole text.
 */
#include "script/Error.h"

#include <cctype>

namespace script {

ScriptError::ScriptError(const std::string& message)
    : common::Exception(message), source_(SourceOf(message)) {}

ScriptError::ScriptError(const std::string& message, std::string source)
    : common::Exception(message), source_(std::move(source)) {}

std::string SourceOf(const std::string& text) {
    // The runtime writes "chunk:line: message"; the chunk name may itself hold colons, so look for
    // the first ":digits: " run.
    for (std::size_t i = text.find(':'); i != std::string::npos; i = text.find(':', i + 1)) {
        std::size_t j = i + 1;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        // In "a:b:12: oops" the first colon has no digit after it and is passed over; the second
        // gives "a:b:12: ".
        if (i > 0 && j > i + 1 && j + 1 < text.size() && text[j] == ':' && text[j + 1] == ' ') {
            return text.substr(0, j + 2);
        }
    }
    return {};
}

// Leaves the error value on the stack for the caller to remove.
ScriptError ErrorFromStack(lua_State* L) {
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        return ScriptError(std::string(s, n));
    }
    std::string text = "(error object is a ";
    text += luaL_typename(L, -1);
    text += " value)";
    return ScriptError(text, std::string());
}

}  // namespace script
