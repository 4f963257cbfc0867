// Any bytes as URL patterns a screen registers and a link from a post (one
// a line, the link last). The map answers the most specific registered
// pattern that matches the link by itself, else the catch-all; a link in
// its parsed form, written as a pattern with no wildcard, matches it.
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"

#include <compare>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    while (lines.size() < 5) {
        size_t end = input.find('\n');
        lines.push_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    if (lines.size() < 2) return 0;
    const std::string_view link = lines.back();
    lines.pop_back();

    auto map = zd::make<zd::LTURLMap>();
    std::vector<zd::Ref<zd::LTURLNavigatorPattern>> patterns;
    for (std::string_view text : lines) {
        map->fromToViewController(text, "FuzzScreen");
        auto pattern = zd::make<zd::LTURLNavigatorPattern>(zd::LTURLTarget("FuzzScreen"), zd::LTNavigationMode::Create);
        pattern->setURL(std::string(text));
        pattern->compile();
        patterns.push_back(pattern);
    }
    std::optional<zd::LTParsedURL> parsed = zd::LTParsedURL::parse(link);
    if (!parsed) return 0;

    zd::Ref<zd::LTURLNavigatorPattern> answer = map->matchObjectPattern(*parsed);
    zd::Ref<zd::LTURLNavigatorPattern> best, universal;
    for (const auto& pattern : patterns) {
        if (pattern->isUniversal()) universal = pattern;
        if (pattern->isUniversal() || pattern->isFragment() || !pattern->matchURL(*parsed)) continue;
        if (!best || pattern->compareSpecificity(*best) < 0) best = pattern;
    }
    if (!best) {
        if ((answer == nullptr) != (universal == nullptr) || (answer && answer->URL() != universal->URL())) std::abort();
    } else {
        if (!answer || !answer->matchURL(*parsed) || answer->isUniversal() ||
            answer->compareSpecificity(*best) != std::weak_ordering::equivalent)
            std::abort();
    }

    // Only a link in its parsed form: parsing lowers the scheme's case,
    // which a pattern keeps as registered.
    // Patterns name a host ("zd://home"); a link without one is not compared:
    // matching wants a host by design, and "zd:///a" or "zd://#top" have "://"
    // yet none.
    if (parsed->absoluteString() != link || link.find('(') != std::string_view::npos || !parsed->hasHost())
        return 0;
    for (const auto& pattern : patterns)
        if (pattern->URL() == link && !pattern->isUniversal() && !pattern->matchURL(*parsed)) std::abort();
    return 0;
}
