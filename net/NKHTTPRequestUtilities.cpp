// Class-level utilities of the engine: the session cookie list, clearing
// the session, gzip, MIME types, base64, HTTP dates and the default cache.
#include "net/NKHTTPRequest.h"

#include "net/detail/Files.h"
#include "net/detail/Gzip.h"
#include "net/detail/RequestGlobals.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/HTTPCookieStorage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>

namespace zd {

using namespace detail;

// ---- Session cookies

std::vector<HTTPCookie> NKHTTPRequest::sessionCookies() {
    std::lock_guard lock(globals().sessionCookieLock);
    return globals().sessionCookies.cookies();
}

void NKHTTPRequest::setSessionCookies(std::vector<HTTPCookie> cookies) {
    // Held for the whole exchange, so no reader sees the list half replaced. For the same reason
    // the loop below adds to the list directly and not through addSessionCookie, which takes this
    // lock itself.
    std::lock_guard lock(globals().sessionCookieLock);
    SessionCookieList& list = globals().sessionCookies;
    // The old cookies must leave the shared storage before the list is cleared, since the list is
    // what tells which ones belong to the session. The new cookies go into the list only.
    for (const HTTPCookie& cookie : list.cookies()) HTTPCookieStorage::shared().deleteCookie(cookie);
    list.clear();
    for (const HTTPCookie& cookie : cookies) list.add(cookie);
}

void NKHTTPRequest::addSessionCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(globals().sessionCookieLock);
    globals().sessionCookies.add(cookie);
}

void NKHTTPRequest::clearSession() {
    {
        // The block frees this lock before the cookie and settings locks are taken, so
        // clearSession never holds two of them at once.
        std::lock_guard lock(globals().sessionCredentialsLock);
        globals().sessionCredentials.clear();
    }
    setSessionCookies({});
    // defaultCache returns its own reference and has released the settings lock by now, so the
    // cache is cleared without holding it. With no default cache this step is skipped.
    if (Ref<NKCacheDelegate> cache = defaultCache())
        cache->clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
}

// ---- Compression

std::optional<Data> NKHTTPRequest::uncompressZippedData(const Data& data) { return inflateData(data); }

std::optional<Data> NKHTTPRequest::compressData(const Data& data) { return deflateData(data); }

// A download that fails half-way through inflating leaves the file it was
// to replace as it was.
int NKHTTPRequest::uncompressZippedDataFromFile(const std::string& source, const std::string& destination) {
    return detail::writeThenReplace(source, destination,
                                    [](std::FILE* in, std::FILE* out) { return inflateStream(in, out); });
}

int NKHTTPRequest::compressDataFromFile(const std::string& source, const std::string& destination) {
    // Shares writeThenReplace with uncompressZippedDataFromFile; only the stream step differs.
    return detail::writeThenReplace(source, destination, deflateStream);
}

// ---- MIME types

std::optional<std::string> NKHTTPRequest::mimeTypeForFileAtPath(const std::string& path) {
    // A missing file gives no value, while an existing file of unknown type gives the general
    // binary type at the end, so callers can tell the two apart.
    if (!FileManager::fileExists(path)) return std::nullopt;
    // Extensions are listed without their dot, and none appears twice, so the order of the entries
    // does not matter.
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
    // The dot must come after the last slash, or a directory name would supply the extension: in
    // "/a.b/readme" the dot is at 2 and the slash at 4, so there is none.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        // Only the part after the last dot counts, so "x.tar.gz" is looked up as "gz". A name
        // ending in a dot gives an empty extension, which matches no entry.
        std::string extension = path.substr(dot + 1);
        // The comparison ignores case, so "JPG" finds the "jpg" entry.
        for (const auto& [ext, type] : types)
            if (strcasecmp(ext, extension.c_str()) == 0) return std::string(type);
    }
    return std::string("application/octet-stream");
}

// ---- Base64 and HTTP dates

std::string NKHTTPRequest::base64forData(const Data& data) { return base64Encode(data); }

std::optional<Date> NKHTTPRequest::dateFromRFC1123String(std::string_view text) { return DateFormat::parseRFC1123(text); }

// ---- The default cache

Ref<NKCacheDelegate> NKHTTPRequest::defaultCache() {
    std::lock_guard lock(globals().settingsLock);
    // The caller gets its own reference, so the cache stays alive for it even if setDefaultCache
    // replaces it meanwhile.
    return globals().defaultCache;
}

void NKHTTPRequest::setDefaultCache(Ref<NKCacheDelegate> cache) {
    std::lock_guard lock(globals().settingsLock);
    globals().defaultCache = std::move(cache);
}

} // namespace zd
