#pragma once
// A temporary folder of the running test's own: <tmp>/<prefix>_<process>_<suite>_<test>, one
// level however the names are spelt (a parameterized test's names hold slashes), so that a test
// removes all it made and runs beside other processes of the suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace common::testing {

inline std::filesystem::path TestFolder(std::string_view prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "_" + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    std::ranges::replace(name, '/', '_');
    return std::filesystem::temp_directory_path() / name;
}

}  // namespace common::testing
