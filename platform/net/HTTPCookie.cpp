#include "platform/net/HTTPCookie.h"

#include "platform/foundation/Clock.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"
#include "platform/net/detail/CookieHost.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>

namespace zd {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using detail::CookieHost;

bool pathMatches(std::string_view requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (!requestPath.starts_with(cookiePath)) return false;
    return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// The directory of the request path: everything before its last "/".
std::string defaultPath(const std::string& uriPath) {
    if (uriPath.empty() || uriPath.front() != '/') return "/";
    size_t slash = uriPath.rfind('/');
    if (slash == 0) return "/";
    return uriPath.substr(0, slash);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 1*max digits (at least min) at the start of the text, followed by its end
// or a byte that is no digit; moves the text past the digits.
bool takeDigits(std::string_view& text, size_t minDigits, size_t maxDigits, int& out) {
    size_t count = 0;
    while (count < text.size() && isDigit(text[count])) ++count;
    if (count < minDigits || count > maxDigits) return false;
    out = 0;
    for (size_t i = 0; i < count; ++i) out = out * 10 + (text[i] - '0');
    text.remove_prefix(count);
    return true;
}

// hms-time: three fields of one or two digits apart by ":", then the end
// of the token or a byte that is no digit.
bool parseTime(std::string_view token, int& hour, int& minute, int& second) {
    auto colon = [&] {
        if (token.empty() || token.front() != ':') return false;
        token.remove_prefix(1);
        return true;
    };
    return takeDigits(token, 1, 2, hour) && colon() && takeDigits(token, 1, 2, minute) && colon() &&
           takeDigits(token, 1, 2, second);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isDateDelimiter(char c) {
    auto u = static_cast<unsigned char>(c);
    return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

} // namespace

std::optional<Date> parseCookieDate(std::string_view text) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;

    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDateDelimiter(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isDateDelimiter(text[i])) ++i;
        std::string_view token = text.substr(start, i - start);
        if (token.empty()) continue;

        if (!foundTime && parseTime(token, hour, minute, second)) {
            foundTime = true;
            continue;
        }
        if (std::string_view rest = token; !foundDay && takeDigits(rest, 1, 2, day)) {
            foundDay = true;
            continue;
        }
        if (!foundMonth && token.size() >= 3) {
            std::string prefix = lower(token.substr(0, 3));
            for (int m = 0; m < 12; ++m) {
                if (prefix == months[m]) {
                    foundMonth = true;
                    month = m + 1;
                    break;
                }
            }
            if (foundMonth) continue;
        }
        if (std::string_view rest = token; !foundYear && takeDigits(rest, 2, 4, year)) {
            foundYear = true;
            continue;
        }
    }
    if (!foundTime || !foundDay || !foundMonth || !foundYear) return std::nullopt;
    if (year >= 70 && year <= 99) year += 1900;
    if (year >= 0 && year <= 69) year += 2000;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // A day the month lacks ("31 Feb") names no date: not one days later.
    if (day > daysInMonth(month, year)) return std::nullopt;

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return Date{static_cast<double>(timegm(&tm))};
}

std::optional<HTTPCookie> HTTPCookie::fromSetCookie(std::string_view line, const URL& url, Date now) {
    return fromSetCookie(line, url, CookieHost::ofURLHost(url.host()), now);
}

std::optional<HTTPCookie> HTTPCookie::fromSetCookie(std::string_view line, const URL& url, const CookieHost& host,
                                                    Date now) {
    size_t semicolon = line.find(';');
    std::string_view pair = line.substr(0, semicolon);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view name = trim(pair.substr(0, equals));
    if (name.empty()) return std::nullopt;

    HTTPCookie cookie;
    cookie.name_ = std::string(name);
    cookie.value_ = std::string(trim(pair.substr(equals + 1)));
    cookie.created_ = now;

    std::optional<Date> expires;
    std::optional<double> maxAge;
    std::string domainAttribute;
    std::string pathAttribute;
    std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
    while (!rest.empty()) {
        size_t next = rest.find(';');
        std::string_view attribute = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        size_t eq = attribute.find('=');
        std::string key = lower(trim(attribute.substr(0, eq)));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(attribute.substr(eq + 1));
        if (key == "expires") {
            if (auto date = parseCookieDate(value)) expires = date;
        } else if (key == "max-age") {
            long long seconds = 0;
            bool negative = value.starts_with('-');
            std::string_view digits = negative ? value.substr(1) : value;
            // Only "-"? followed by digits is a Max-Age; anything else ("--5")
            // is ignored as if absent.
            bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (allDigits && ec == std::errc() && end == digits.data() + digits.size())
                maxAge = negative ? -static_cast<double>(seconds) : static_cast<double>(seconds);
        } else if (key == "domain") {
            if (!value.empty()) domainAttribute = value.starts_with('.') ? value.substr(1) : value;
        } else if (key == "path") {
            pathAttribute = value.starts_with('/') ? std::string(value) : std::string();
        } else if (key == "secure") {
            cookie.secure_ = true;
        } else if (key == "httponly") {
            cookie.httpOnly_ = true;
        }
    }

    if (maxAge) {
        cookie.expires_ = *maxAge <= 0 ? Date{0} : Date{now.seconds + *maxAge};
    } else if (expires) {
        cookie.expires_ = expires;
    }

    // A secure cookie set over plain HTTP could overwrite the site's own.
    if (cookie.secure_ && !url.isSecure()) return std::nullopt;
    if (cookie.name_.size() + cookie.value_.size() > MaxNameAndValueBytes) return std::nullopt;

    // A host with an empty label is no name a request resolves; one written
    // with a leading dot would also be saved in the form of a domain cookie
    // for the name after the dot, and come back for every host under it.
    if (host.kind == CookieHost::Kind::Malformed) return std::nullopt;
    cookie.domain_ = host.text;
    cookie.hostOnly_ = true;
    if (!domainAttribute.empty()) {
        const CookieHost domain = CookieHost::ofDomain(domainAttribute);
        if (domain.text == host.text) {
            // An address, or a host that is itself a public suffix
            // ("github.io"), keeps the cookie to itself: for the domain it
            // would reach every site under it.
            cookie.hostOnly_ = host.kind != CookieHost::Kind::Name || host.isPublicSuffix();
        } else {
            // A bare top-level name, a public suffix ("co.uk") or a domain
            // above the host's own site would hand the cookie to other sites.
            if (!host.maySetCookiesFor(domain)) return std::nullopt;
            cookie.domain_ = domain.text;
            cookie.hostOnly_ = false;
        }
    }
    cookie.path_ = pathAttribute.empty() ? defaultPath(url.path()) : pathAttribute;
    return cookie;
}

std::vector<HTTPCookie> HTTPCookie::cookiesFromHeaders(const HTTPHeaders& headers, const URL& url) {
    std::vector<HTTPCookie> cookies;
    const std::vector<std::string> lines = headers.values("Set-Cookie");
    if (lines.empty()) return cookies;
    // An international host costs an IDNA conversion: one a reply, not one a line.
    const CookieHost host = CookieHost::ofURLHost(url.host());
    Date now = Clock::now();
    for (const std::string& line : lines)
        if (auto cookie = fromSetCookie(line, url, host, now)) cookies.push_back(std::move(*cookie));
    return cookies;
}

std::optional<HTTPCookie> HTTPCookie::fromProperties(const Value& properties) {
    const Value& name = properties[NameKey];
    const Value& domain = properties[DomainKey];
    if (!properties.isDictionary() || !name.isString() || name.string().empty() || !domain.isString() ||
        domain.string().empty() || properties[ValueKey].isNull())
        return std::nullopt;

    auto flag = [&](const char* key) {
        const Value& v = properties[key];
        if (v.isString()) return equalsIgnoringCase(v.string(), "TRUE") || v.string() == "1";
        return v.boolValue();
    };

    HTTPCookie cookie;
    cookie.name_ = name.string();
    cookie.value_ = properties[ValueKey].stringValue();
    std::string_view domainText{domain.string()};
    cookie.hostOnly_ = !domainText.starts_with('.');
    const CookieHost saved = CookieHost::ofDomain(cookie.hostOnly_ ? domainText : domainText.substr(1));
    if (saved.kind == CookieHost::Kind::Malformed) return std::nullopt;
    // A jar saved by an older build may hold a domain cookie for a public
    // suffix or an address, which no reply can set now: it would go to
    // every site under it.
    if (!cookie.hostOnly_ && (saved.kind != CookieHost::Kind::Name || saved.isPublicSuffix())) return std::nullopt;
    cookie.domain_ = saved.text;
    std::string path = properties[PathKey].stringValue();
    cookie.path_ = path.starts_with('/') ? path : std::string("/");
    const Value& expires = properties[ExpiresKey];
    if (expires.isDate()) {
        cookie.expires_ = expires.date();
    } else if (expires.isString()) {
        cookie.expires_ = parseCookieDate(expires.string());
    } else if (expires.isNumber()) {
        cookie.expires_ = Date{expires.doubleValue()};
    }
    if (flag(DiscardKey)) cookie.expires_.reset();
    cookie.secure_ = flag(SecureKey);
    cookie.httpOnly_ = flag(HttpOnlyKey);
    const Value& created = properties[CreatedKey];
    cookie.created_ = created.isDate() ? created.date() : Date{created.doubleValue()};
    return cookie;
}

Value HTTPCookie::properties() const {
    Dictionary out;
    out.set(NameKey, name_);
    out.set(ValueKey, value_);
    out.set(DomainKey, hostOnly_ ? domain_ : "." + domain_);
    out.set(PathKey, path_);
    if (expires_) {
        out.set(ExpiresKey, *expires_);
    } else {
        out.set(DiscardKey, "TRUE");
    }
    if (secure_) out.set(SecureKey, "TRUE");
    if (httpOnly_) out.set(HttpOnlyKey, "TRUE");
    out.set(CreatedKey, created_);
    return out;
}

bool HTTPCookie::matchesURL(const URL& url) const { return matchesURL(url, CookieHost::ofURLHost(url.host())); }

bool HTTPCookie::matchesURL(const URL& url, const CookieHost& host) const {
    if (host.kind == CookieHost::Kind::Malformed) return false;
    if (host.text != domain_ && (hostOnly_ || !host.isUnder(domain_))) return false;
    if (!pathMatches(url.path().empty() ? std::string_view("/") : std::string_view(url.path()), path_)) return false;
    return !secure_ || url.isSecure();
}

bool HTTPCookie::isSameSlot(const HTTPCookie& other) const {
    return name_ == other.name_ && domain_ == other.domain_ && hostOnly_ == other.hostOnly_ && path_ == other.path_;
}

} // namespace zd
