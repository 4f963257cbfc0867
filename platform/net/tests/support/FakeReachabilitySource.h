// A reachability source whose flags the test sets per key; a key it was
// not given answers nothing, as an unknown host does.
#pragma once

#include "platform/net/Reachability.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zd::test {

class FakeReachabilitySource : public ReachabilitySource {
public:
    std::map<std::string, std::uint32_t> flags;

    std::optional<std::uint32_t> flagsForKey(const std::string& key) override {
        auto it = flags.find(key);
        if (it == flags.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace zd::test
