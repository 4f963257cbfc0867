// Shared pieces of the analytics tests: a private folder per test and a
// random source that answers a fixed sequence.
#pragma once

#include "analytics/ANErrors.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zd::analytics_test {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zd-analytics-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Answers values in turn, then the last one for ever.
inline ANRandomSource fixedRandom(std::vector<std::uint32_t> values) {
    auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, size_t>>(std::move(values), 0);
    return [state] {
        auto& [list, next] = *state;
        std::uint32_t value = list[std::min(next, list.size() - 1)];
        ++next;
        return value;
    };
}

} // namespace zd::analytics_test
