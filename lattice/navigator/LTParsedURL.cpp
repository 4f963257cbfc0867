/*
 * Splits a URL text into decoded parts and gives up with nullopt at the first one that does not
 * decode. Host, path and fragment are decoded during the parse; the query stays escaped in the
 * kept URL until queryDictionary is called.
 */
#include "lattice/navigator/LTParsedURL.h"

#include "lattice/core/LTStringAdditions.h"

namespace zd {

std::optional<LTParsedURL> LTParsedURL::parse(std::string_view text) {
    std::optional<URL> url = URL::parse(text);
    if (!url) return std::nullopt;
    LTParsedURL parsed;
    std::optional<std::string> host = removingPercentEscapes(url->host(), UTF8StringEncoding);
    if (!host) return std::nullopt;
    parsed.host_ = std::move(*host);

    std::string_view path = url->path();
    if (!path.empty() && path.front() == '/') {
        parsed.pathComponents_.emplace_back("/");
        path.remove_prefix(1);
    }
    // Splitting comes before unescaping, so an escaped slash stays inside its component:
    // "/a%2Fb//c/" gives "/", "a/b" and "c".
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (piece.empty()) continue;
        std::optional<std::string> component = removingPercentEscapes(piece, UTF8StringEncoding);
        if (!component) return std::nullopt;
        parsed.pathComponents_.push_back(std::move(*component));
    }

    // The parser splits at the first "#", so one there means a fragment,
    // even an empty one.
    parsed.hasFragment_ = url->absoluteString().find('#') != std::string::npos;
    if (parsed.hasFragment_) {
        std::optional<std::string> fragment = removingPercentEscapes(url->fragment(), UTF8StringEncoding);
        if (!fragment) return std::nullopt;
        parsed.fragment_ = std::move(*fragment);
    }
    // Moved last, because the steps above still read from `url`.
    parsed.url_ = std::move(*url);
    return parsed;
}

Dictionary LTParsedURL::queryDictionary() const {
    return hasQuery() ? queryDictionaryUsingEncoding(url_.query(), UTF8StringEncoding) : Dictionary();
}

} // namespace zd
