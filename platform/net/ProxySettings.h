// ProxySettings: the system's proxy for a URL.
//
// On this platform the system settings are the environment, read the way
// command-line tools read it: "https_proxy" or "HTTPS_PROXY" for https URLs,
// "http_proxy" for http ones, then "all_proxy" / "ALL_PROXY"; "no_proxy" /
// "NO_PROXY" lists hosts and domains to reach directly ("*" for all). A
// proxy URL may name its kind ("socks5://host:1080"); without a port it is
// 1080.
#pragma once

#include "platform/net/HTTPStream.h"

#include <optional>

namespace zd {

class URL;

class ProxySettings {
public:
    // The proxy to use for url, or nullopt to connect directly.
    static std::optional<HTTPStream::Proxy> systemProxyForURL(const URL& url);

    // A proxy written as an URL or as "host:port"; nullopt when unreadable.
    static std::optional<HTTPStream::Proxy> parseProxy(std::string_view text);
    // Whether a "no_proxy" list sends host directly.
    static bool bypasses(std::string_view noProxyList, std::string_view host);
};

} // namespace zd
