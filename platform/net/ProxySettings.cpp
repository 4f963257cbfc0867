/*
 * Chooses a proxy from environment variables and parses its address. systemProxyForURL() picks the
 * setting by the URL's scheme, lets bypasses() veto it for the host, and hands what remains to
 * parseProxy(), which also reads the addresses in proxy script answers. Nothing is cached, so a
 * changed variable takes effect at the next call.
 */
#include "platform/net/ProxySettings.h"

#include "platform/net/URL.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace zd {

namespace {

// An empty variable counts as unset, so an empty lower-case one still falls through to the
// upper-case name. A null upperName skips that second look.
const char* environment(const char* lowerName, const char* upperName) {
    const char* value = std::getenv(lowerName);
    if ((!value || !*value) && upperName) value = std::getenv(upperName);
    return value && *value ? value : nullptr;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<HTTPStream::Proxy> ProxySettings::parseProxy(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::string withScheme = text.find("://") == std::string_view::npos ? "http://" + std::string(text) : std::string(text);
    auto url = URL::parse(withScheme);
    if (!url || url->host().empty()) return std::nullopt;
    HTTPStream::Proxy proxy;
    const std::string& scheme = url->scheme();
    if (scheme == "socks5" || scheme == "socks5h") {
        proxy.type = HTTPStream::Proxy::Type::SOCKS5;
    } else if (scheme == "socks4" || scheme == "socks4a" || scheme == "socks") {
        // A bare "socks" means version 4 here, while the keyword SOCKS in a script's answer means
        // version 5.
        proxy.type = HTTPStream::Proxy::Type::SOCKS4;
    } else if (scheme != "http") {
        return std::nullopt;
    }
    proxy.host = url->host();
    proxy.port = url->port().value_or(1080);
    return proxy;
}

bool ProxySettings::bypasses(std::string_view list, std::string_view host) {
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry == "*") return true;
        if (entry.starts_with('.')) entry.remove_prefix(1);
        if (entry.empty() || entry.size() > host.size()) continue;
        std::string_view tail = host.substr(host.size() - entry.size());
        if (strncasecmp(tail.data(), entry.data(), entry.size()) != 0) continue;
        if (tail.size() == host.size() || host[host.size() - entry.size() - 1] == '.') return true;
    }
    return false;
}

std::optional<HTTPStream::Proxy> ProxySettings::systemProxyForURL(const URL& url) {
    // Upper-case HTTP_PROXY is left alone: a web server may set it from a
    // request's "Proxy" header.
    const char* setting = url.isSecure() ? environment("https_proxy", "HTTPS_PROXY") : environment("http_proxy", nullptr);
    if (!setting) setting = environment("all_proxy", "ALL_PROXY");
    if (!setting) return std::nullopt;
    if (const char* noProxy = environment("no_proxy", "NO_PROXY"); noProxy && bypasses(noProxy, url.host()))
        return std::nullopt;
    return parseProxy(setting);
}

} // namespace zd
