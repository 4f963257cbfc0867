#include "platform/net/detail/CookieHost.h"

#include "platform/foundation/HexDigit.h"
#include "platform/net/StringEncoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <idn2.h>
#include <libpsl.h>
#include <optional>

namespace zd::detail {

namespace {

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// IDNA lookup as the connection does it: UTS #46 nontransitional, else
// transitional. It also folds capitals and compatibility forms ("ℌ",
// full-width letters and dots) and checks that punycode decodes to a label
// that encodes back to it.
std::optional<std::string> idnaLookup(const std::string& text) {
    for (int flags : {IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, int{IDN2_TRANSITIONAL}}) {
        std::uint8_t* looked = nullptr;
        const int status = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(text.c_str()), &looked, flags);
        std::string out = status == IDN2_OK && looked ? asciiLower(reinterpret_cast<const char*>(looked)) : "";
        idn2_free(looked);
        if (status == IDN2_OK) return out;
    }
    return std::nullopt;
}

// Whether a punycode ("xn--") label is the very one a lookup of the name it
// decodes to yields. A lookup of the ASCII label itself is no test: it hands
// back "xn--decl-1fa" as it came, though that decodes to "de" U+00A8 "cl",
// whose spacing diaeresis IDNA maps to a space and a combining mark: a lookup
// of that name yields another label or none.
bool isOwnLookup(const std::string& label) {
    char* decoded = nullptr;
    const bool read = idn2_to_unicode_8z8z(label.c_str(), &decoded, 0) == IDN2_OK && decoded;
    const std::optional<std::string> again = read ? idnaLookup(decoded) : std::nullopt;
    idn2_free(decoded);
    return again == label;
}

// The one spelling of a name: ASCII in lower case, an international label
// in its punycode ("xn--") form, which is what the resolver is asked for
// and what the public suffix list is read in. A name with a byte past
// ASCII is looked up whole; then, however the name was written, each
// punycode label must be one a lookup yields (a lookup passes a punycode
// label beside Unicode ones through unchecked). A label IDNA refuses makes
// no name: it is never compared as written, where another spelling could
// pass for it.
//
// This is the canonical form a host and a Domain attribute are compared in
// (RFC 6265, 5.1.2: every label that is not a plain LDH label becomes an
// A-label). A punycode label that is no A-label, a "fake A-label" (RFC
// 5890, 2.3.2.1), has no canonical form, so no request host can
// domain-match a Domain that holds one, and 5.3 then ignores the cookie
// entirely. Keeping it for the setter alone instead would honour a cookie
// on terms the server never set; keeping it for the Domain as written
// would match hosts by a text that IDNA says names nothing.
std::optional<std::string> asciiForm(std::string_view text) {
    const bool international =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::optional<std::string> name = international ? idnaLookup(std::string(text)) : asciiLower(text);
    if (!name) return std::nullopt;
    for (size_t start = 0; start <= name->size();) {
        const size_t dot = std::min(name->find('.', start), name->size());
        const std::string label = name->substr(start, dot - start);
        if (label.starts_with("xn--") && !isOwnLookup(label)) return std::nullopt;
        start = dot + 1;
    }
    return name;
}

// One part of an IPv4 address as the resolver reads it: decimal, octal
// after a leading "0", hexadecimal after "0x"; none past 32 bits.
std::optional<std::uint32_t> addressPart(std::string_view part) {
    int base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
    }
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = hexDigitValue(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A last label that makes the host an address rather than a name: no
// top-level name is a number, and the resolver reads such hosts itself.
bool isNumber(std::string_view label) {
    auto all = [](std::string_view digits, auto predicate) {
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), predicate);
    };
    if (label.size() > 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X'))
        return all(label.substr(2), [](char c) { return hexDigitValue(c) >= 0; });
    return all(label, [](char c) { return c >= '0' && c <= '9'; });
}

// One to four parts, the last filling the bytes the others leave:
// "10.1.1" is 10.1.0.1, "2130706433" is 127.0.0.1.
std::optional<std::string> ipv4(std::string_view text) {
    std::uint32_t parts[4];
    size_t count = 0;
    for (size_t start = 0;;) {
        size_t dot = text.find('.', start);
        if (count == 4) return std::nullopt;
        std::optional<std::uint32_t> part = addressPart(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!part) return std::nullopt;
        parts[count++] = *part;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    std::uint32_t address = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) return std::nullopt;
        address |= parts[i] << (24 - 8 * i);
    }
    const std::uint32_t last = parts[count - 1];
    if (count > 1 && last >> (8 * (5 - count)) != 0) return std::nullopt;
    address |= last;
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

CookieHost ipv6(std::string_view text) {
    // A zone ("fe80::1%eth0") names the interface, not the address.
    size_t percent = text.find('%');
    std::string address(text.substr(0, percent));
    in6_addr bytes{};
    char written[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET6, address.c_str(), &bytes) != 1 || !inet_ntop(AF_INET6, &bytes, written, sizeof written))
        return {};
    std::string canonical = written;
    if (percent != std::string_view::npos) {
        if (percent + 1 == text.size()) return {};
        canonical += "%" + asciiLower(text.substr(percent + 1));
    }
    return {CookieHost::Kind::Address, std::move(canonical)};
}

CookieHost classified(std::string_view text) {
    if (hasControl(text)) return {};
    if (text.find(':') != std::string_view::npos) return ipv6(text);
    std::optional<std::string> name = asciiForm(text);
    if (!name || hasControl(*name) || name->find(':') != std::string::npos) return {};
    if (name->ends_with('.')) name->pop_back();
    if (name->empty() || name->starts_with('.') || name->ends_with('.') || name->find("..") != std::string::npos)
        return {};
    std::string_view last = std::string_view(*name).substr(name->rfind('.') + 1);
    if (!isNumber(last)) return {CookieHost::Kind::Name, std::move(*name)};
    std::optional<std::string> address = ipv4(*name);
    return {CookieHost::Kind::Address, address ? std::move(*address) : std::move(*name)};
}

} // namespace

CookieHost CookieHost::ofURLHost(std::string_view host) { return classified(percentUnescapeBytes(host)); }

CookieHost CookieHost::ofDomain(std::string_view domain) { return classified(domain); }

bool CookieHost::isUnder(const std::string& domain) const {
    return kind == Kind::Name && text.size() > domain.size() && text.ends_with(domain) &&
           text[text.size() - domain.size() - 1] == '.';
}

bool CookieHost::maySetCookiesFor(const CookieHost& domain) const {
    if (domain.kind != Kind::Name || !isUnder(domain.text) || domain.isPublicSuffix()) return false;
    const char* site = psl_registrable_domain(psl_builtin(), text.c_str());
    return site && domain.text.size() >= std::strlen(site);
}

bool CookieHost::isPublicSuffix() const {
    return kind == Kind::Name &&
           (text.find('.') == std::string::npos || psl_is_public_suffix(psl_builtin(), text.c_str()));
}

} // namespace zd::detail
