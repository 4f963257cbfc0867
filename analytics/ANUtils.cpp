/*
 * Supplies the values and text handling that hits are built from: times in milliseconds, language
 * and country codes, percent-encoding, query splitting and the queue time. The functions keep no
 * state of their own. The ones that read the clock or the locale pass what they read to a variant
 * taking it as an argument, so the rules can be exercised with fixed input.
 */
#include "analytics/ANUtils.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zd {

namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool isKeptByEncoder(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
    case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
        return true;
    default:
        return false;
    }
}

} // namespace

std::int64_t ANUtils::currentTimeMillis() { return timeMillisForDate(Clock::now()); }

std::int64_t ANUtils::timeMillisForDate(Date date) {
    // 1700000000.5 s gives 1700000000500. Truncation goes towards zero, so a time before 1970 is
    // rounded up.
    return static_cast<std::int64_t>(std::trunc(date.seconds * 1000.0));
}

std::string ANUtils::systemLanguage() { return systemLanguageFromLanguages(Locale::preferredLanguages()); }

std::string ANUtils::systemLanguageFromLanguages(const std::vector<std::string>& languages) {
    return languages.empty() ? std::string("en") : lowercase(languages.front());
}

std::string ANUtils::systemCountry() { return systemCountryFromLocale(Locale::currentIdentifier()); }

std::string ANUtils::systemCountryFromLocale(std::string_view identifier) {
    size_t separator = identifier.find_first_of("_-");
    if (separator == std::string_view::npos) return {};
    std::string_view country = identifier.substr(separator + 1);
    // Cuts off what follows the country: "pt_BR@euro" leaves "BR", returned as "br". An identifier
    // without a separator has already given an empty text.
    country = country.substr(0, country.find_first_of("_-@."));
    return lowercase(country);
}

std::string ANUtils::urlEncodeString(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (isKeptByEncoder(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            // High half first, then low: byte 0xC3 becomes "%C3". A two-byte UTF-8 character
            // therefore yields two escapes.
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

ANUtils::QueryParams ANUtils::paramsFromQuery(std::optional<std::string_view> query) {
    QueryParams params;
    if (!query) return params;
    std::string_view rest = *query;
    while (true) {
        size_t amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        size_t equals = part.find('=');
        // A repeated name keeps its last value. An empty query still passes here once and yields
        // one entry, the empty name mapped to nullopt.
        if (equals == std::string_view::npos) params[std::string(part)] = std::nullopt;
        else params[std::string(part.substr(0, equals))] = std::string(part.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return params;
}

std::string ANUtils::addQueueTimeParameter(const std::string& hit, std::int64_t currentTime) {
    static constexpr std::string_view marker = "anht=";
    size_t at = hit.find(marker);
    // The second search starts one character further on, so it finds another marker but not the
    // same one. With two times it would be unclear which to use.
    if (at == std::string::npos || hit.find(marker, at + 1) != std::string::npos) return hit;
    std::string rest = hit.substr(at + marker.size());
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    long long hitTime = std::strtoll(rest.c_str(), &end, 10);
    // Parsing stops at the first character that is no digit, so parameters after the time do no
    // harm. No digits, overflow, zero and negative times leave the hit as it was.
    if (end == rest.c_str() || errno == ERANGE || hitTime <= 0) {
        zlog("Error parsing anht parameter: %s", rest.c_str());
        return hit;
    }
    return hit + "&anqt=" + std::to_string(currentTime - hitTime);
}

} // namespace zd
