// A benchmark's own folder, removed however the benchmark returns.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace zd::bench {

struct TemporaryFolder {
    // An existing folder is accepted too, and its old contents go with it at the end.
    explicit TemporaryFolder(std::filesystem::path where) : path(std::move(where)) {
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path path;
};

} // namespace zd::bench
