#pragma once
// The error text a script raises when run in a state, for tests that compare error texts.
#include <string>

#include "script/State.h"

namespace script::testing {

// The error text of running `code` as the chunk `chunkName`, or "" when it raises none.
inline std::string ErrorOf(script::State& state, const std::string& code, const std::string& chunkName) {
    try {
        state.DoString(code, chunkName);
    } catch (const script::ScriptError& e) {
        return e.what();
    }
    return "";
}

}  // namespace script::testing
