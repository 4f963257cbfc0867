// LTParsedURL: a URL text read once into the parts that URL patterns test.
//
// The host and every path component come with their percent escapes
// removed (UTF-8), so "zd://search/caf%C3%A9" has the components "/" and
// "café". As the platform splits paths, the leading "/" is a component of its
// own and empty components ("a//b", a trailing "/") are dropped. A text that
// the URL parser refuses, or whose escapes do not decode, gives nullopt: it
// names nothing.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class LTParsedURL {
public:
    static std::optional<LTParsedURL> parse(std::string_view text);

    const URL& url() const { return url_; }
    const std::string& absoluteString() const { return url_.absoluteString(); }
    const std::string& scheme() const { return url_.scheme(); }
    const std::string& host() const { return host_; }
    bool hasHost() const { return !host_.empty(); }
    const std::vector<std::string>& pathComponents() const { return pathComponents_; }
    bool hasQuery() const { return url_.hasQuery(); }
    // The query's pairs, escapes removed; pieces without exactly one "=" are dropped.
    Dictionary queryDictionary() const;
    bool hasFragment() const { return hasFragment_; }
    const std::string& fragment() const { return fragment_; }

private:
    URL url_;
    std::string host_;
    std::vector<std::string> pathComponents_;
    bool hasFragment_ = false;
    std::string fragment_;
};

} // namespace zd
