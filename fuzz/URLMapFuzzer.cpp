// Any bytes as URL patterns a screen registers and a link from a post (one
// a line, the link last). The map answers what a plain reading of the
// patterns gives: of the patterns that match the link by themselves, the
// most specific, the first registered among equals; else the last
// catch-all. A link in its parsed form, written as a pattern with no
// wildcard, matches it.
//
// The plain reading: a pattern, like a link, is read by the URL parser into
// its scheme, host, path components, query and fragment. Its parts are the
// host, each path component but "/", each value of its query and its
// fragment; a part written "(...)" is a wildcard that takes any text, any
// other a literal that takes its own text only. A wildcard counts 1 toward
// the pattern's specificity, a literal 2. It matches a link of the same
// scheme, with a host, whose host and path components past the leading
// "/" line up one for one with its host and path parts, and whose fragment
// it takes when either has one. "*" is the catch-all; a pattern with a "#"
// (or none at all) serves fragments, not links.
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Part {
    bool wildcard = false;
    std::string text;
    bool takes(std::string_view other) const { return wildcard || other == text; }
};

struct PlainPattern {
    std::string URL;
    std::string scheme;
    std::vector<Part> path; // the host first
    std::optional<Part> fragment;
    int specificity = 0;
};

Part partOf(std::string_view text, int& specificity) {
    bool wildcard = text.size() > 1 && text.front() == '(' && text.back() == ')';
    specificity += wildcard ? 1 : 2;
    return {wildcard, std::string(text)};
}

PlainPattern plainPattern(std::string_view text) {
    PlainPattern pattern;
    pattern.URL = std::string(text);
    std::optional<zd::LTParsedURL> url = zd::LTParsedURL::parse(text);
    if (!url) return pattern;
    pattern.scheme = url->scheme();
    if (url->hasHost()) {
        pattern.path.push_back(partOf(url->host(), pattern.specificity));
        for (const std::string& component : url->pathComponents())
            if (component != "/") pattern.path.push_back(partOf(component, pattern.specificity));
    }
    for (const auto& entry : url->queryDictionary()) partOf(entry.second.string(), pattern.specificity);
    if (url->hasFragment()) pattern.fragment = partOf(url->fragment(), pattern.specificity);
    return pattern;
}

bool plainlyMatches(const PlainPattern& pattern, const zd::LTParsedURL& link) {
    if (link.scheme().empty() || !link.hasHost() || link.scheme() != pattern.scheme) return false;
    std::vector<std::string_view> parts{link.host()};
    const std::vector<std::string>& components = link.pathComponents();
    for (size_t i = components.empty() || components[0] != "/" ? 0 : 1; i < components.size(); ++i)
        parts.push_back(components[i]);
    if (parts.size() != pattern.path.size()) return false;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!pattern.path[i].takes(parts[i])) return false;
    if (link.hasFragment() || pattern.fragment)
        return link.hasFragment() && pattern.fragment && pattern.fragment->takes(link.fragment());
    return true;
}

} // namespace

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
    std::vector<PlainPattern> patterns;
    for (std::string_view text : lines) {
        map->fromToViewController(text, "FuzzScreen");
        patterns.push_back(plainPattern(text));
    }
    std::optional<zd::LTParsedURL> parsed = zd::LTParsedURL::parse(link);
    if (!parsed) return 0;

    const PlainPattern *best = nullptr, *universal = nullptr;
    for (const PlainPattern& pattern : patterns) {
        if (pattern.URL == "*") {
            universal = &pattern;
            continue;
        }
        if (pattern.URL.empty() || pattern.URL.find('#') != std::string::npos || !plainlyMatches(pattern, *parsed))
            continue;
        if (!best || pattern.specificity > best->specificity) best = &pattern;
    }
    const PlainPattern* expected = best ? best : universal;
    zd::Ref<zd::LTURLNavigatorPattern> answer = map->matchObjectPattern(*parsed);
    if (bool(answer) != bool(expected) || (answer && answer->URL() != expected->URL)) std::abort();

    // Only a link in its parsed form: parsing lowers the scheme's case,
    // which a pattern keeps as registered.
    // Patterns name a host ("zd://home"); a link without one is not compared:
    // matching wants a host by design, and "zd:///a" or "zd://#top" have "://"
    // yet none.
    if (parsed->absoluteString() != link || link.find('(') != std::string_view::npos || !parsed->hasHost())
        return 0;
    if (link == "*" || std::find(lines.begin(), lines.end(), link) == lines.end()) return 0;
    auto own = zd::make<zd::LTURLNavigatorPattern>(zd::LTURLTarget("FuzzScreen"), zd::LTNavigationMode::Create);
    own->setURL(std::string(link));
    own->compile();
    if (!own->matchURL(*parsed)) std::abort();
    return 0;
}
