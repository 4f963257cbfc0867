// Where a test keeps a picture it draws, for a person to look at after the
// run: <build>/test-pictures/<test program>/<name>. The pictures stay in the
// build tree beside the test programs, so two checkouts or two builds never
// write over each other's; each path handed out is printed, so a test's log
// says where its picture went.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace zd::test {

inline std::string picturePath(std::string_view name) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Test programs live in <build>/tests (cmake/Zendrel.cmake).
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = error ? fs::current_path() / "test-pictures"
                                  : program.parent_path().parent_path() / "test-pictures" / program.filename();
    fs::create_directories(folder, error);
    const fs::path path = folder / name;
    std::cout << "picture: " << path.string() << std::endl;
    if (::testing::UnitTest::GetInstance()->current_test_info()) ::testing::Test::RecordProperty("picture", path.string());
    return path.string();
}

} // namespace zd::test
