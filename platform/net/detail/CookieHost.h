// CookieHost: a host, or a cookie's domain, written the one way the cookie
// jar compares it.
//
// The connection reads a host in more ways than its text shows: libcurl
// decodes percent escapes, the resolver takes "10.1.1", "0x0a.0.0.1",
// "010.1.1.1" and "2130706433" as IPv4 addresses, a final "." names the
// same host, a name's case does not matter, and an international name is
// one host whether written in Unicode ("münchen.de", compatibility forms
// and all) or in punycode ("xn--mnchen-3ya.de"). The jar keys cookies on
// one form and asks the public suffix list about that very form, so that no
// spelling of a suffix or of an address passes for an ordinary name.
//
//   CookieHost host = CookieHost::ofURLHost(url.host());
//   if (host.kind == CookieHost::Kind::Name && host.isUnder(domain)) ...
#pragma once

#include <string>
#include <string_view>

namespace zd::detail {

struct CookieHost {
    enum class Kind {
        // A DNS name: a domain cookie may cover it and the names under it.
        Name,
        // An IP address, or text that only an address could be (its last
        // label is a number): its cookies are its own.
        Address,
        // An empty label, a leading dot, a control character or a label
        // IDNA refuses: no name a request resolves, and no cookie is set
        // for it or sent to it.
        Malformed,
    };

    Kind kind = Kind::Malformed;
    // ASCII in lower case, an international label in punycode ("xn--"),
    // without the final dot; an IPv4 address as four decimal bytes, an IPv6
    // address as inet_ntop writes it.
    std::string text;

    // A URL's host, its percent escapes decoded as the connection decodes
    // them.
    static CookieHost ofURLHost(std::string_view host);
    // A Domain attribute without its leading dot, or a saved cookie's
    // domain: taken as written, escapes and all.
    static CookieHost ofDomain(std::string_view domain);

    // A name strictly under the domain name: "a.b.example" under "b.example".
    bool isUnder(const std::string& domain) const;
    // Whether a cookie this name sets may be kept for the whole domain, a
    // name above it: one that is no public suffix and lies within this
    // name's own site (its registrable domain, libpsl's built-in list), so
    // that a site under a shared suffix ("a.s3.example" under "s3.example")
    // cannot claim the name above the suffix and reach its neighbours.
    bool maySetCookiesFor(const CookieHost& domain) const;
    // Whether a cookie set for this name's domain would reach other sites:
    // a single label, or a public suffix.
    bool isPublicSuffix() const;
};

} // namespace zd::detail
