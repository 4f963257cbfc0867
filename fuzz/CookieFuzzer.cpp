// Any bytes as one "Set-Cookie" value. A cookie that is kept belongs to the
// host that set it, and its saved form reads back as the same cookie. Its
// lifetime is the last Max-Age that is a number ("-"? and digits), counted
// from now (none left at 0 or below); a Max-Age that is none is ignored.
// Without a Max-Age, it is the last Expires that a plain reading of the
// cookie date grammar finds a real date in, else the session. Any bytes
// read as a cookie date give that plain reading's date, one whose fields
// the calendar has.
#include "platform/net/HTTPCookie.h"
#include "platform/net/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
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

// The cookie date grammar, read token by token as written: the first
// token that is a time, then the first day of the month, month and year
// among the rest, each followed by the end of its token or a non-digit.
struct DateFields {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
};

bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// How many digits start the text at `at`.
size_t digitsAt(std::string_view text, size_t at) {
    size_t count = 0;
    while (at + count < text.size() && std::isdigit(static_cast<unsigned char>(text[at + count]))) ++count;
    return count;
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::optional<zd::Date> plainCookieDate(std::string_view text, DateFields* read = nullptr) {
    static const std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    DateFields f;
    for (size_t start = 0; start < text.size();) {
        if (isDelimiter(static_cast<unsigned char>(text[start]))) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < text.size() && !isDelimiter(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view token = text.substr(start, end - start);
        start = end;
        if (f.hour < 0) {
            const size_t h = digitsAt(token, 0), mAt = h + 1;
            const size_t m = h < token.size() && token[h] == ':' ? digitsAt(token, mAt) : 0;
            const size_t sAt = mAt + m + 1;
            const size_t s = m && mAt + m < token.size() && token[mAt + m] == ':' ? digitsAt(token, sAt) : 0;
            if (h >= 1 && h <= 2 && m >= 1 && m <= 2 && s >= 1 && s <= 2) {
                f.hour = number(token.substr(0, h));
                f.minute = number(token.substr(mAt, m));
                f.second = number(token.substr(sAt, s));
                continue;
            }
        }
        if (f.day < 0) {
            const size_t d = digitsAt(token, 0);
            if (d >= 1 && d <= 2) {
                f.day = number(token.substr(0, d));
                continue;
            }
        }
        if (f.month < 0 && token.size() >= 3) {
            std::string prefix;
            for (char c : token.substr(0, 3)) prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto found = std::find(std::begin(months), std::end(months), prefix);
            if (found != std::end(months)) {
                f.month = static_cast<int>(found - std::begin(months)) + 1;
                continue;
            }
        }
        if (f.year < 0) {
            const size_t y = digitsAt(token, 0);
            if (y >= 2 && y <= 4) f.year = number(token.substr(0, y));
        }
    }
    if (f.hour < 0 || f.day < 0 || f.month < 0 || f.year < 0) return std::nullopt;
    if (f.year >= 70 && f.year <= 99) f.year += 1900;
    else if (f.year <= 69) f.year += 2000;
    if (f.day < 1 || f.year < 1601 || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
    // A real date: the day falls before the first of the next month.
    const long long first = daysFromCivil(f.year, f.month, 1);
    const long long next = f.month == 12 ? daysFromCivil(f.year + 1, 1, 1) : daysFromCivil(f.year, f.month + 1, 1);
    if (f.day > next - first) return std::nullopt;
    if (read) *read = f;
    return zd::Date{static_cast<double>((first + f.day - 1) * 86400LL + f.hour * 3600LL + f.minute * 60LL + f.second)};
}

// What the attributes after the first ";" say of the lifetime: the last
// Max-Age that is a number, whether any attribute is named Expires, and the
// last Expires that names a date.
struct Lifetime {
    std::optional<double> maxAge;
    bool expiresNamed = false;
    std::optional<zd::Date> expires;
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
        if (named(key, "expires")) {
            lifetime.expiresNamed = true;
            if (std::optional<zd::Date> date = plainCookieDate(value)) lifetime.expires = date;
        }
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
    // The bytes as a cookie date: the plain reading's date, a real one
    // whose calendar fields are the ones written.
    DateFields fields;
    const std::optional<zd::Date> date = zd::parseCookieDate(line);
    const std::optional<zd::Date> plain = plainCookieDate(line, &fields);
    if (date != plain) std::abort();
    if (date) {
        const std::time_t seconds = static_cast<std::time_t>(date->seconds);
        std::tm tm{};
        if (static_cast<double>(seconds) != date->seconds || !gmtime_r(&seconds, &tm)) std::abort();
        if (tm.tm_year + 1900 != fields.year || tm.tm_mon + 1 != fields.month || tm.tm_mday != fields.day ||
            tm.tm_hour != fields.hour || tm.tm_min != fields.minute || tm.tm_sec != fields.second)
            std::abort();
    }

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
    } else if (cookie->expiresDate() != lifetime.expires) {
        std::abort();
    }
    std::optional<zd::HTTPCookie> saved = zd::HTTPCookie::fromProperties(cookie->properties());
    if (!saved || saved->name() != cookie->name() || saved->value() != cookie->value() ||
        saved->domain() != cookie->domain() || saved->path() != cookie->path() ||
        saved->isHostOnly() != cookie->isHostOnly() || saved->isSecure() != cookie->isSecure())
        std::abort();
    return 0;
}
