// A fresh folder of one test, named after the test and the process, that
// the program takes for its documents folder while the object lives: ctest
// runs tests side by side, so each keeps its files apart. The folder and
// the documents setting go with the object.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zd::test {

class TestFolder {
public:
    // kind: the tests' area ("addon", "thread"), the folder name's start.
    explicit TestFolder(std::string_view kind) : path_(pathFor(kind)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (path_ / "documents").c_str(), 1);
    }
    ~TestFolder() {
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a file in the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    static std::filesystem::path pathFor(std::string_view kind) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "zd-" + std::string(kind) + "-" + std::to_string(::getpid());
        if (test) name += std::string("-") + test->test_suite_name() + "-" + test->name();
        // Parameterised tests have a "/" in their names.
        for (char& c : name)
            if (c == '/') c = '_';
        return std::filesystem::temp_directory_path() / name;
    }

    std::filesystem::path path_;
};

} // namespace zd::test
