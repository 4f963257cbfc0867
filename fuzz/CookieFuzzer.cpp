// Any bytes as one "Set-Cookie" value. A cookie that is kept belongs to the
// host that set it, and its saved form reads back as the same cookie. Its
// lifetime is the last Max-Age that is a number ("-"? and digits), counted
// from now (none left at 0 or below); a Max-Age that is none is ignored.
// Without a Max-Age, it is the last Expires that a plain reading of the
// cookie date grammar finds a real date in, else the session. Any bytes
// read as a cookie date give that plain reading's date, one whose fields
// the calendar has.
//
// The same value set by hosts written in the many ways the connection reads
// (a final dot, capitals, percent escapes, short and hexadecimal IPv4
// forms, IPv6, international names in Unicode and in punycode, a host that
// is a public suffix, and hosts made from the value's own Domain) is kept,
// for the domain or the host alone, exactly as a plain reading of the
// cookie rules says, and goes to exactly the hosts that reading says: never
// to a host outside the setter's own site.
#include "platform/net/HTTPCookie.h"
#include "platform/net/URL.h"
#include "platform/net/detail/CookieHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <idn2.h>
#include <libpsl.h>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A host as the connection reaches it, read plainly: escapes decoded (a
// URL's host only), lower case, a name with a byte past ASCII in the
// punycode form IDNA looks it up as, one final dot dropped; a punycode
// label that IDNA would not write as itself names nothing. An IPv6 literal is
// the address inet_ntop writes; a host whose last label is a number is an
// address, in the C library's reading where it has one. Text with a control
// character or an empty label names nothing.
struct PlainHost {
    enum Kind { Name, Address, Nothing } kind = Nothing;
    std::string text;
};

// The punycode form of a name as the connection looks it up (UTS #46
// nontransitional, else transitional), or none.
std::optional<std::string> idnaLookup(const std::string& name) {
    for (int flags : {IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, int{IDN2_TRANSITIONAL}}) {
        char* ascii = nullptr;
        const int status = idn2_to_ascii_8z(name.c_str(), &ascii, flags);
        std::string out = status == IDN2_OK && ascii ? ascii : "";
        idn2_free(ascii);
        if (status == IDN2_OK) return out;
    }
    return std::nullopt;
}

PlainHost plainHost(std::string_view written, bool escaped) {
    std::string text;
    for (size_t i = 0; i < written.size(); ++i) {
        if (escaped && written[i] == '%' && i + 2 < written.size() && std::isxdigit(static_cast<unsigned char>(written[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(written[i + 2]))) {
            text += static_cast<char>(std::stoi(std::string(written.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            text += written[i];
        }
    }
    auto control = [](const std::string& t) {
        return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    };
    if (control(text)) return {};
    if (text.find(':') != std::string::npos) {
        const size_t percent = text.find('%');
        in6_addr address{};
        char written6[INET6_ADDRSTRLEN];
        if (inet_pton(AF_INET6, text.substr(0, percent).c_str(), &address) != 1) return {};
        inet_ntop(AF_INET6, &address, written6, sizeof written6);
        std::string out = written6;
        if (percent != std::string::npos) {
            std::string zone = text.substr(percent + 1);
            if (zone.empty()) return {};
            for (char& c : zone) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += "%" + zone;
        }
        return {PlainHost::Address, out};
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        std::optional<std::string> ascii = idnaLookup(text);
        if (!ascii) return {};
        text = std::move(*ascii);
    } else {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Punycode names the label it decodes to, which must look up as that
    // very punycode again, also beside Unicode labels, which the lookup
    // passes it through with. One that does not (a fake A-label such as
    // "xn--decl-1fa") has no canonical form, so no host can domain-match a
    // Domain that holds it: the cookie is refused, not kept for the host.
    for (size_t start = 0; start <= text.size();) {
        const size_t dot = std::min(text.find('.', start), text.size());
        const std::string label = text.substr(start, dot - start);
        if (label.starts_with("xn--")) {
            char* decoded = nullptr;
            const bool read = idn2_to_unicode_8z8z(label.c_str(), &decoded, 0) == IDN2_OK && decoded;
            const std::optional<std::string> again = read ? idnaLookup(decoded) : std::nullopt;
            idn2_free(decoded);
            if (again != label) return {};
        }
        start = dot + 1;
    }
    if (control(text) || text.find(':') != std::string::npos) return {};
    if (!text.empty() && text.back() == '.') text.pop_back();
    std::vector<std::string_view> labels;
    for (std::string_view rest = text;;) {
        const size_t dot = rest.find('.');
        labels.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (std::any_of(labels.begin(), labels.end(), [](std::string_view label) { return label.empty(); })) return {};
    const std::string_view last = labels.back();
    auto digits = [](std::string_view t, bool hex) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [hex](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    };
    const bool number = digits(last, false) ||
                        (last.size() > 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && digits(last.substr(2), true));
    if (!number) return {PlainHost::Name, text};
    // inet_aton takes trailing blanks and whatever follows them; a host
    // has none.
    in_addr address{};
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.'; }) &&
        inet_aton(text.c_str(), &address))
        return {PlainHost::Address, inet_ntoa(address)};
    return {PlainHost::Address, text};
}

bool under(const std::string& name, const std::string& domain) {
    return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

// What a plain reading of the cookie rules keeps of the line: the cookie
// itself (a name, an "=", a size within bounds, no Secure over plain HTTP),
// and the last Domain that is not empty, without its leading dot.
struct Line {
    bool acceptable = false;
    std::optional<std::string_view> domain;
};

Line plainLine(std::string_view line) {
    Line read;
    const std::string_view pair = line.substr(0, line.find(';'));
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return read;
    const std::string_view name = trimmed(pair.substr(0, equals));
    if (name.empty() || name.size() + trimmed(pair.substr(equals + 1)).size() > zd::HTTPCookie::MaxNameAndValueBytes)
        return read;
    if (line.find(';') != std::string_view::npos) {
        for (std::string_view rest = line.substr(line.find(';') + 1);;) {
            const size_t next = rest.find(';');
            const std::string_view attribute = rest.substr(0, next);
            const size_t eq = attribute.find('=');
            const std::string_view key = trimmed(attribute.substr(0, eq));
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(eq + 1));
            if (named(key, "secure")) return read;
            if (named(key, "domain") && !value.empty()) read.domain = value.front() == '.' ? value.substr(1) : value;
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }
    read.acceptable = true;
    return read;
}

bool publicSuffix(const std::string& name) {
    return name.find('.') == std::string::npos || psl_is_public_suffix(psl_builtin(), name.c_str());
}

// Where the cookie is kept when a host sets it: the host alone without a
// Domain; with one, the host alone where the Domain names the host and the
// host is an address or a public suffix, else the Domain where the host is
// a name under it and it lies within the host's own site (its registrable
// domain, which a public suffix has none of).
struct Kept {
    std::string domain;
    bool hostOnly = true;
};

std::optional<Kept> plainKept(const Line& line, const std::optional<PlainHost>& domain, const PlainHost& setter) {
    if (!line.acceptable || setter.kind == PlainHost::Nothing) return std::nullopt;
    if (!domain) return Kept{setter.text, true};
    if (domain->kind != PlainHost::Nothing && domain->text == setter.text)
        return Kept{setter.text, setter.kind == PlainHost::Address || publicSuffix(setter.text)};
    if (setter.kind != PlainHost::Name || domain->kind != PlainHost::Name || !under(setter.text, domain->text) ||
        publicSuffix(domain->text))
        return std::nullopt;
    const char* site = psl_registrable_domain(psl_builtin(), setter.text.c_str());
    if (!site || (domain->text != site && !under(domain->text, site))) return std::nullopt;
    return Kept{domain->text, false};
}

// Whether a request to the host carries a cookie kept for the domain.
bool plainSent(const Kept& kept, const PlainHost& to) {
    if (to.kind == PlainHost::Nothing) return false;
    return to.text == kept.domain || (!kept.hostOnly && to.kind == PlainHost::Name && under(to.text, kept.domain));
}

// Hosts that spell one site in several ways, and neighbours a cookie must
// not reach.
const char* const Hosts[] = {
    "www.forum.example", "WWW.Forum.Example.", "forum.example",      "www.example.co.uk.",  "bank.co.uk",
    "co.uk",             "github.io",          "victim.github.io",   "10.1.1",              "10.1.0.1",
    "20.1.1",            "0x0a.0.0.1",         "010.1.1.1",          "2130706433",          "127.0.0.1",
    "[::1]",             "[0:0::1]",           "www.example.%63o.uk", "bucket.s3.amazonaws.com", "amazonaws.com",
    "x.\xc3\x85L.NO",  "\xc3\xa5l.no",     "localhost",          "1.2.3.09",            "y.xn--l-1fa.no",
    "www.m\xc3\xbcnchen.de", "xn--mnchen-3ya.de",
};

// A request to the host for the path; none where the two do not make
// that very address.
std::optional<zd::URL> urlOf(const std::string& host, const std::string& path) {
    std::optional<zd::URL> url =
        zd::URL::parse("http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + path);
    if (!url || url->host() != host || url->path() != path) return std::nullopt;
    return url;
}

// The line set by each host, against the plain reading of where it goes.
void checkHosts(std::string_view text) {
    std::vector<std::string> written(std::begin(Hosts), std::end(Hosts));
    const Line line = plainLine(text);
    // Hosts made from the value's own Domain, whatever it holds.
    if (line.domain) {
        written.emplace_back(*line.domain);
        written.push_back("www." + std::string(*line.domain));
        written.push_back("www." + std::string(*line.domain) + ".");
    }
    // Each host read once, plainly and as the jar reads it when it asks
    // every cookie it holds.
    struct Host {
        zd::URL url;
        PlainHost plain;
        zd::detail::CookieHost jar;
    };
    std::vector<Host> hosts;
    for (const std::string& host : written)
        if (std::optional<zd::URL> url = zd::URL::parse("http://" + host + "/board/thread.php"))
            hosts.push_back({*url, plainHost(url->host(), true), zd::detail::CookieHost::ofURLHost(url->host())});
    std::optional<PlainHost> domain;
    if (line.domain && !line.domain->empty()) domain = plainHost(*line.domain, false);

    const zd::Date now{1.0e9};
    std::string path;
    std::vector<std::optional<zd::URL>> requests;
    for (const Host& from : hosts) {
        const std::optional<zd::HTTPCookie> cookie = zd::HTTPCookie::fromSetCookie(text, from.url, now);
        const std::optional<Kept> kept = plainKept(line, domain, from.plain);
        if (cookie.has_value() != kept.has_value()) std::abort();
        if (!cookie) continue;
        if (cookie->domain() != kept->domain || cookie->isHostOnly() != kept->hostOnly) std::abort();
        const std::optional<zd::HTTPCookie> saved = zd::HTTPCookie::fromProperties(cookie->properties());
        if (!saved || saved->domain() != cookie->domain() || saved->isHostOnly() != cookie->isHostOnly()) std::abort();
        if (requests.empty() || cookie->path() != path) {
            path = cookie->path();
            requests.clear();
            for (const Host& to : hosts) requests.push_back(urlOf(to.url.host(), path));
        }
        const std::string& site = from.plain.text;
        const char* registrable = psl_registrable_domain(psl_builtin(), site.c_str());
        for (size_t i = 0; i < hosts.size(); ++i) {
            if (!requests[i]) continue;
            const bool sent = cookie->matchesURL(*requests[i], hosts[i].jar);
            if (sent != plainSent(*kept, hosts[i].plain)) std::abort();
            // Never another site: the setter itself, or a name within its
            // own registrable domain.
            const std::string& to = hosts[i].plain.text;
            if (sent && to != site && !(registrable && (to == registrable || under(to, registrable)))) std::abort();
        }
    }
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

    checkHosts(line);

    static const zd::URL url = *zd::URL::parse("http://www.forum.example/board/thread.php");
    const zd::Date now{1.0e9};
    std::optional<zd::HTTPCookie> cookie = zd::HTTPCookie::fromSetCookie(line, url, now);
    if (!cookie) return 0;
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
