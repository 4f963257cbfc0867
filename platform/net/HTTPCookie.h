// HTTPCookie: one cookie, as a reply set it and as a request sends it back.
//
// Cookies come from the "Set-Cookie" fields of a reply (cookiesFromHeaders,
// which applies the usual rules: a Domain attribute must cover the host,
// Max-Age wins over Expires, a missing Path defaults to the request's
// directory) or from a saved property dictionary. matchesURL() says whether a
// request to a URL carries the cookie. Cookies are plain values; the shared
// HTTPCookieStorage keeps them.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class HTTPHeaders;
class URL;
namespace detail {
struct CookieHost;
}

class HTTPCookie {
public:
    // Keys of the property dictionary.
    static constexpr const char* NameKey = "Name";
    static constexpr const char* ValueKey = "Value";
    static constexpr const char* DomainKey = "Domain";
    static constexpr const char* PathKey = "Path";
    static constexpr const char* ExpiresKey = "Expires";
    static constexpr const char* SecureKey = "Secure";
    static constexpr const char* HttpOnlyKey = "HttpOnly";
    static constexpr const char* DiscardKey = "Discard";
    static constexpr const char* CreatedKey = "Created";
    // The largest name and value together a cookie may have, as browsers
    // keep them.
    static constexpr size_t MaxNameAndValueBytes = 4096;

    HTTPCookie() = default;

    // Every acceptable cookie of the reply's "Set-Cookie" fields, in order.
    // Hosts and domains are compared as the connection reads them (case,
    // a final dot, percent escapes, the short IPv4 forms and the Unicode or
    // punycode spelling of an international name do not make another host;
    // detail/CookieHost.h). Left out: cookies whose Domain
    // does not cover the URL's host or is a public suffix, secure cookies
    // over plain HTTP, oversized ones, and any from a host with an empty
    // label or a leading dot (whose saved form would read back as a domain
    // cookie). A Domain naming the host itself gives a cookie for that
    // host alone when the host is an address or a public suffix.
    static std::vector<HTTPCookie> cookiesFromHeaders(const HTTPHeaders& headers, const URL& url);
    // One "Set-Cookie" value; nullopt when it cannot be kept for this URL.
    static std::optional<HTTPCookie> fromSetCookie(std::string_view line, const URL& url, Date now);
    // The same with the URL's host already read as the jar compares hosts
    // (CookieHost::ofURLHost), for the many lines of one reply.
    static std::optional<HTTPCookie> fromSetCookie(std::string_view line, const URL& url,
                                                   const detail::CookieHost& host, Date now);

    // From a property dictionary: "Name", "Value" and "Domain" are required;
    // a "Domain" starting with "." covers subdomains, one without is for
    // that host only. nullopt for an incomplete dictionary, and for a
    // domain cookie that no reply could set (for a public suffix or an
    // address).
    static std::optional<HTTPCookie> fromProperties(const Value& properties);
    Value properties() const;

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    // Lower case ASCII, an international label in punycode ("xn--"),
    // without a leading or a final "."; an IPv4 address as four decimal
    // bytes.
    const std::string& domain() const { return domain_; }
    bool isHostOnly() const { return hostOnly_; }
    const std::string& path() const { return path_; }
    std::optional<Date> expiresDate() const { return expires_; }
    bool isSessionOnly() const { return !expires_.has_value(); }
    bool isSecure() const { return secure_; }
    bool isHTTPOnly() const { return httpOnly_; }
    Date created() const { return created_; }

    void setValue(std::string value) { value_ = std::move(value); }
    void setCreated(Date created) { created_ = created; }

    bool isExpired(Date now) const { return expires_ && *expires_ <= now; }
    // Whether a request to url sends this cookie (domain, path and Secure).
    bool matchesURL(const URL& url) const;
    // The same with the URL's host already read as the jar compares hosts
    // (CookieHost::ofURLHost), for a store that asks many cookies.
    bool matchesURL(const URL& url, const detail::CookieHost& host) const;
    // Same name, domain, host-only flag and path: one replaces the other.
    bool isSameSlot(const HTTPCookie& other) const;

private:
    std::string name_;
    std::string value_;
    std::string domain_;
    bool hostOnly_ = true;
    std::string path_ = "/";
    std::optional<Date> expires_;
    bool secure_ = false;
    bool httpOnly_ = false;
    Date created_;
};

// A cookie date ("Sun, 06 Nov 1994 08:49:37 GMT" and the looser forms
// servers send), read the forgiving way cookies require; nullopt when it
// cannot be read, or names a day its month lacks ("31 Feb").
std::optional<Date> parseCookieDate(std::string_view text);

} // namespace zd
