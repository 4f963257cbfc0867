#include "social/detail/ReturnParameters.h"

#include "platform/net/StringEncoding.h"

#include <charconv>

namespace zd::social {

namespace {

std::string_view parameterText(std::string_view url) {
    if (size_t hash = url.find('#'); hash != std::string_view::npos) return url.substr(hash + 1);
    if (size_t mark = url.find('?'); mark != std::string_view::npos) return url.substr(mark + 1);
    return {};
}

// Calls `found` with each "key=value" piece of a query or fragment, in
// order, until it answers true.
template <typename Found> void forEachPair(std::string_view part, Found found) {
    while (!part.empty()) {
        const size_t end = part.find('&');
        const std::string_view pair = part.substr(0, end);
        if (size_t equals = pair.find('='); equals != std::string_view::npos)
            if (found(pair.substr(0, equals), pair.substr(equals + 1))) return;
        if (end == std::string_view::npos) return;
        part.remove_prefix(end + 1);
    }
}

std::optional<std::string> firstValue(std::string_view part, std::string_view key) {
    std::optional<std::string> value;
    forEachPair(part, [&](std::string_view name, std::string_view text) {
        if (name == key) value = percentUnescapeBytes(text);
        return value.has_value();
    });
    return value;
}

} // namespace

Dictionary returnParameters(std::string_view url) {
    Dictionary params;
    forEachPair(parameterText(url), [&](std::string_view key, std::string_view value) {
        if (!params.contains(key)) params.set(key, percentUnescapeBytes(value));
        return false;
    });
    return params;
}

std::optional<std::string> returnParameter(std::string_view url, std::string_view key) {
    return firstValue(parameterText(url), key);
}

std::optional<std::string> addressParameter(std::string_view url, std::string_view key) {
    // The first "#" begins the fragment; a "?" before it begins the query,
    // which ends there.
    const size_t hash = url.find('#');
    const std::string_view beforeFragment = url.substr(0, hash);
    const size_t mark = beforeFragment.find('?');
    if (mark != std::string_view::npos)
        if (std::optional<std::string> value = firstValue(beforeFragment.substr(mark + 1), key)) return value;
    if (hash == std::string_view::npos) return std::nullopt;
    return firstValue(url.substr(hash + 1), key);
}

std::optional<std::int64_t> lifetimeSeconds(std::string_view text) {
    // from_chars takes a "-" but no "+" or spaces, and says when the number
    // does not fit: exactly the whole numbers written plainly.
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return seconds;
}

} // namespace zd::social
