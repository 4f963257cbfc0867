// Class-level utilities of the engine: the session cookie list, clearing
// the session, gzip, MIME types, base64, HTTP dates and the default cache.
#include "net/NKHTTPRequest.h"

#include "net/detail/Files.h"
#include "net/detail/Gzip.h"
#include "net/detail/RequestGlobals.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/HTTPCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <strings.h>

namespace zd {

using namespace detail;

// ---- Session cookies

std::vector<HTTPCookie> NKHTTPRequest::sessionCookies() {
    std::lock_guard lock(globals().sessionCookieLock);
    return globals().sessionCookies;
}

void NKHTTPRequest::setSessionCookies(std::vector<HTTPCookie> cookies) {
    std::lock_guard lock(globals().sessionCookieLock);
    for (const HTTPCookie& cookie : globals().sessionCookies) HTTPCookieStorage::shared().deleteCookie(cookie);
    globals().sessionCookies = std::move(cookies);
}

void NKHTTPRequest::addSessionCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(globals().sessionCookieLock);
    std::vector<HTTPCookie>& list = globals().sessionCookies;
    auto same = std::find_if(list.begin(), list.end(), [&](const HTTPCookie& c) {
        return c.domain() == cookie.domain() && c.path() == cookie.path() && c.name() == cookie.name();
    });
    if (same != list.end()) list.erase(same);
    list.push_back(cookie);
}

void NKHTTPRequest::clearSession() {
    {
        std::lock_guard lock(globals().sessionCredentialsLock);
        // The server session-credential store empties here once it exists.
    }
    setSessionCookies({});
    if (Ref<NKCacheDelegate> cache = defaultCache())
        cache->clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
}

// ---- Compression

std::optional<Data> NKHTTPRequest::uncompressZippedData(const Data& data) { return inflateData(data); }

std::optional<Data> NKHTTPRequest::compressData(const Data& data) { return deflateData(data); }

namespace {

using FileOperation = int (*)(std::FILE*, std::FILE*);

int runOnFiles(const std::string& source, const std::string& destination, FileOperation operation) {
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) return 1;
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        std::fclose(out);
        return -1;
    }
    int result = operation(in, out);
    std::fclose(in);
    if (std::fclose(out) != 0 && result == 0) result = -1;
    return result;
}

} // namespace

int NKHTTPRequest::uncompressZippedDataFromFile(const std::string& source, const std::string& destination) {
    return runOnFiles(source, destination, inflateStream);
}

int NKHTTPRequest::compressDataFromFile(const std::string& source, const std::string& destination) {
    return runOnFiles(source, destination, deflateStream);
}

// ---- MIME types

std::optional<std::string> NKHTTPRequest::mimeTypeForFileAtPath(const std::string& path) {
    if (!FileManager::fileExists(path)) return std::nullopt;
    static const std::pair<const char*, const char*> types[] = {
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},     {"png", "image/png"},
        {"gif", "image/gif"},       {"bmp", "image/bmp"},       {"tif", "image/tiff"},
        {"tiff", "image/tiff"},     {"ico", "image/vnd.microsoft.icon"}, {"txt", "text/plain"},
        {"html", "text/html"},      {"htm", "text/html"},       {"css", "text/css"},
        {"csv", "text/csv"},        {"rtf", "text/rtf"},        {"xml", "application/xml"},
        {"json", "application/json"}, {"js", "application/javascript"}, {"pdf", "application/pdf"},
        {"zip", "application/zip"}, {"gz", "application/x-gzip"}, {"doc", "application/msword"},
        {"mp3", "audio/mpeg"},      {"m4a", "audio/mp4"},       {"wav", "audio/x-wav"},
        {"caf", "audio/x-caf"},     {"aiff", "audio/aiff"},     {"mp4", "video/mp4"},
        {"m4v", "video/x-m4v"},     {"mov", "video/quicktime"}, {"3gp", "video/3gpp"},
    };
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = path.substr(dot + 1);
        for (const auto& [ext, type] : types)
            if (strcasecmp(ext, extension.c_str()) == 0) return std::string(type);
    }
    return std::string("application/octet-stream");
}

// ---- Base64

std::string NKHTTPRequest::base64forData(const Data& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t block = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) block |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) block |= data[i + 2];
        out.push_back(alphabet[(block >> 18) & 63]);
        out.push_back(alphabet[(block >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? alphabet[(block >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? alphabet[block & 63] : '=');
    }
    return out;
}

// ---- HTTP dates

std::optional<Date> NKHTTPRequest::dateFromRFC1123String(std::string_view text) {
    // "[EEE, ]dd MMM yyyy HH:mm[:ss] z"
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool hasWeekday = text.find(',') != std::string_view::npos;
    bool hasSeconds = std::count(text.begin(), text.end(), ':') == 2;
    std::string_view rest = text;
    auto skipSpaces = [&] {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    };
    auto number = [&](int minDigits, int maxDigits, int& out) {
        int digits = 0;
        while (digits < static_cast<int>(rest.size()) && digits < maxDigits && std::isdigit(static_cast<unsigned char>(rest[digits])))
            ++digits;
        if (digits < minDigits) return false;
        std::from_chars(rest.data(), rest.data() + digits, out);
        rest.remove_prefix(static_cast<size_t>(digits));
        return true;
    };
    auto literal = [&](char c) {
        if (rest.empty() || rest.front() != c) return false;
        rest.remove_prefix(1);
        return true;
    };

    skipSpaces();
    if (hasWeekday) {
        if (rest.size() < 4 || !std::isalpha(static_cast<unsigned char>(rest[0])) || rest[3] != ',') return std::nullopt;
        rest.remove_prefix(4);
        skipSpaces();
    }
    std::tm tm{};
    int year = 0;
    if (!number(1, 2, tm.tm_mday)) return std::nullopt;
    skipSpaces();
    if (rest.size() < 3) return std::nullopt;
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (strncasecmp(rest.data(), months[m], 3) == 0) month = m;
    if (month < 0) return std::nullopt;
    tm.tm_mon = month;
    rest.remove_prefix(3);
    skipSpaces();
    if (!number(4, 4, year)) return std::nullopt;
    tm.tm_year = year - 1900;
    skipSpaces();
    if (!number(1, 2, tm.tm_hour) || !literal(':') || !number(2, 2, tm.tm_min)) return std::nullopt;
    if (hasSeconds && (!literal(':') || !number(2, 2, tm.tm_sec))) return std::nullopt;
    skipSpaces();

    // The zone: GMT, UTC, Z, or an offset such as +0100 or GMT+01:00.
    long offset = 0;
    std::string_view zone = rest;
    while (!zone.empty() && zone.back() == ' ') zone.remove_suffix(1);
    if (zone.starts_with("GMT") || zone.starts_with("UTC")) zone.remove_prefix(3);
    else if (zone == "Z") zone = {};
    else if (zone.empty()) return std::nullopt;
    if (!zone.empty()) {
        int sign = zone.front() == '+' ? 1 : zone.front() == '-' ? -1 : 0;
        if (sign == 0) return std::nullopt;
        zone.remove_prefix(1);
        std::string digits;
        for (char c : zone)
            if (c != ':') digits.push_back(c);
        if (digits.size() != 4 && digits.size() != 2) return std::nullopt;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        int hours = std::stoi(digits.substr(0, 2));
        int minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
        offset = sign * (hours * 3600L + minutes * 60L);
    }
    if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) return std::nullopt;
    return Date{static_cast<double>(timegm(&tm) - offset)};
}

// ---- The default cache

Ref<NKCacheDelegate> NKHTTPRequest::defaultCache() {
    std::lock_guard lock(globals().settingsLock);
    return globals().defaultCache;
}

void NKHTTPRequest::setDefaultCache(Ref<NKCacheDelegate> cache) {
    std::lock_guard lock(globals().settingsLock);
    globals().defaultCache = std::move(cache);
}

} // namespace zd
