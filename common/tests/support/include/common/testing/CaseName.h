#pragma once
// The name of a parameterized test's case, made from its description: the words run together,
// each starting with a capital ("no faces object" gives "NoFacesObject"). Only ASCII letters and
// digits are kept, so the name is the same on every build and never carries a value's bytes.
#include <string>
#include <string_view>

namespace common::testing {

inline std::string CaseName(std::string_view what) {
    std::string name;
    bool wordStart = true;
    for (const char ch : what) {
        const bool lower = ch >= 'a' && ch <= 'z';
        if (lower || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
            name += wordStart && lower ? static_cast<char>(ch - 'a' + 'A') : ch;
            wordStart = false;
        } else if (ch != '\'') {
            wordStart = true;
        }
    }
    return name;
}

}  // namespace common::testing
