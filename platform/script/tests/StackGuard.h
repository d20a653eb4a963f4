#pragma once
// Binding tests end with the script stack as they found it. At rest it is empty; a member or a
// conversion that leaves values behind (or takes too many) would shift every later call.
#include <gtest/gtest.h>

#include "script/State.h"

namespace script::testing {

inline void ExpectBalancedStack(const State& state) {
    if (state.IsDisposed()) return;
    EXPECT_EQ(lua_gettop(state.Raw()), 0) << "the test left the script stack unbalanced";
}

}  // namespace script::testing
