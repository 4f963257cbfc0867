// Any bytes as one "Set-Cookie" value. A cookie that is kept belongs to the
// host that set it, and its saved form reads back as the same cookie. Its
// lifetime is the last Max-Age that is a number ("-"? and digits), counted
// from now (none left at 0 or below); a Max-Age that is none is ignored, so
// without a number and without Expires the cookie lasts the session.
#include "platform/net/HTTPCookie.h"
#include "platform/net/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool named(std::string_view key, std::string_view lowerName) {
    return key.size() == lowerName.size() &&
           std::equal(key.begin(), key.end(), lowerName.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// What the attributes after the first ";" say of the lifetime: the last
// Max-Age that is a number, and whether any attribute is named Expires.
struct Lifetime {
    std::optional<double> maxAge;
    bool expiresNamed = false;
};

Lifetime lifetimeOf(std::string_view line) {
    Lifetime lifetime;
    size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return lifetime;
    for (std::string_view rest = line.substr(semicolon + 1);;) {
        size_t next = rest.find(';');
        std::string_view attribute = rest.substr(0, next);
        size_t equals = attribute.find('=');
        std::string_view key = trimmed(attribute.substr(0, equals));
        std::string_view value = equals == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(equals + 1));
        if (named(key, "expires")) lifetime.expiresNamed = true;
        if (named(key, "max-age")) {
            bool negative = value.starts_with('-');
            std::string_view digits = negative ? value.substr(1) : value;
            long long seconds = 0;
            bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            // Digits past what a count of seconds holds make no number either.
            if (number && std::from_chars(digits.data(), digits.data() + digits.size(), seconds).ec == std::errc())
                lifetime.maxAge = negative ? -double(seconds) : double(seconds);
        }
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    return lifetime;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    static const zd::URL url = *zd::URL::parse("http://www.forum.example/board/thread.php");
    const zd::Date now{1.0e9};
    std::optional<zd::HTTPCookie> cookie = zd::HTTPCookie::fromSetCookie(line, url, now);
    if (!cookie) return 0;
    const std::string& domain = cookie->domain();
    const std::string host = "www.forum.example";
    bool covers = domain == host || (host.size() > domain.size() && host.ends_with(domain) &&
                                      host[host.size() - domain.size() - 1] == '.');
    if (!covers) std::abort();
    const Lifetime lifetime = lifetimeOf(line);
    if (lifetime.maxAge) {
        zd::Date expected = *lifetime.maxAge <= 0 ? zd::Date{0} : zd::Date{now.seconds + *lifetime.maxAge};
        if (cookie->expiresDate() != std::optional<zd::Date>(expected)) std::abort();
    } else if (!lifetime.expiresNamed && !cookie->isSessionOnly()) {
        std::abort();
    }
    std::optional<zd::HTTPCookie> saved = zd::HTTPCookie::fromProperties(cookie->properties());
    if (!saved || saved->name() != cookie->name() || saved->value() != cookie->value() ||
        saved->domain() != cookie->domain() || saved->path() != cookie->path() ||
        saved->isHostOnly() != cookie->isHostOnly() || saved->isSecure() != cookie->isSecure())
        std::abort();
    return 0;
}
