#include "social/detail/ReturnParameters.h"

#include "social/detail/PercentCoding.h"

#include <charconv>

namespace zd::social {

namespace {

std::string_view parameterText(std::string_view url) {
    if (size_t hash = url.find('#'); hash != std::string_view::npos) return url.substr(hash + 1);
    if (size_t mark = url.find('?'); mark != std::string_view::npos) return url.substr(mark + 1);
    return {};
}

} // namespace

Dictionary returnParameters(std::string_view url) {
    std::string_view part = parameterText(url);
    Dictionary params;
    while (!part.empty()) {
        const size_t end = part.find('&');
        const std::string_view pair = part.substr(0, end);
        if (size_t equals = pair.find('='); equals != std::string_view::npos) {
            const std::string_view key = pair.substr(0, equals);
            if (!params.contains(key)) params.set(key, percentDecode(pair.substr(equals + 1)));
        }
        if (end == std::string_view::npos) break;
        part.remove_prefix(end + 1);
    }
    return params;
}

std::optional<std::string> returnParameter(std::string_view url, std::string_view key) {
    const Dictionary params = returnParameters(url);
    const Value* value = params.find(key);
    if (!value) return std::nullopt;
    return value->stringValue();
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
