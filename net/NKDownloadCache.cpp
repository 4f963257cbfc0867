/*
 * Stores each HTTP reply as two files that share a base name taken from the request URL: one for
 * the header lines, one for the body. storeResponseForRequest filters out unsuitable replies,
 * adjusts the headers to match what is kept and writes both files; the lookups find them again,
 * and isCachedDataCurrentForRequest judges their age from those adjusted headers. Path, default
 * policy and the header switch are shared state behind one replaceable recursive lock, which is
 * recursive because the public methods call one another while holding it. A storage path has to be
 * set first: without one, storing does nothing and lookups find nothing.
 */
#include "net/NKDownloadCache.h"

#include "net/NKHTTPRequest.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <cctype>
#include <charconv>

namespace zd {

namespace {

constexpr const char* DataExtension = "cacheddata";
constexpr const char* HeadersExtension = "cachedheaders";

// The cast to unsigned char matters: std::tolower has undefined behaviour for negative values,
// which plain char can give for bytes above 127.
std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The header file: one "Name: value" line a field. Values never hold a line
// break (the transport joins folded lines), so the file reads back whole.
std::string encodeHeaders(const HTTPHeaders& headers) {
    std::string text;
    for (const auto& [name, value] : headers.fields()) {
        // decodeHeaders splits a line at its first colon, so a name with a colon would come back
        // cut short, and a line break would start a false field. Such fields are left out and the
        // others still stored.
        if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        text += name + ": " + value + "\n";
    }
    return text;
}

HTTPHeaders decodeHeaders(std::string_view text) {
    HTTPHeaders headers;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break: find then gives npos, the line is the whole rest,
        // and emptying the text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t colon = line.find(':');
        // Lines without a colon or with an empty name are skipped, so one damaged line does not
        // cost the rest of the headers.
        if (colon == std::string_view::npos || colon == 0) continue;
        std::string_view value = line.substr(colon + 1);
        // Only the single space that encodeHeaders puts after the colon is taken off; further
        // leading spaces belong to the value.
        if (value.starts_with(' ')) value.remove_prefix(1);
        headers.add(std::string(line.substr(0, colon)), std::string(value));
    }
    return headers;
}

// The seconds of a "max-age=N" directive at the start of the value.
std::optional<double> leadingMaxAge(const std::string& cacheControl) {
    // "Max-Age = 60, public" gives 60: the prefix ends at 7, the blank is skipped to reach '=',
    // the next blank is skipped too, and the number stops at the comma. "public, max-age=60" gives
    // nullopt, because the directive is not at the start.
    std::string value = lowercased(cacheControl);
    constexpr std::string_view prefix = "max-age";
    if (!value.starts_with(prefix)) return std::nullopt;
    size_t at = prefix.size();
    while (at < value.size() && value[at] == ' ') ++at;
    if (at >= value.size() || value[at] != '=') return std::nullopt;
    ++at;
    while (at < value.size() && value[at] == ' ') ++at;
    long long seconds = 0;
    auto [end, ec] = std::from_chars(value.data() + at, value.data() + value.size(), seconds);
    // No digits, or a number too large for long long, counts as no max-age at all, so the caller
    // applies no age limit from it.
    if (ec != std::errc() || end == value.data() + at) return std::nullopt;
    return static_cast<double>(seconds);
}

// A request's own policy wins; only the "use default" value falls back to the cache. Reading the
// cache's default takes its lock again, which works inside storeResponseForRequest because the
// lock is recursive.
int effectivePolicy(const NKHTTPRequest& request, const NKDownloadCache& cache) {
    return request.cachePolicy() == NKUseDefaultCachePolicy ? cache.defaultCachePolicy() : request.cachePolicy();
}

} // namespace

Ref<NKDownloadCache> NKDownloadCache::sharedCache() {
    // The language runs this initialiser once even when threads race for it. If setStoragePath
    // throws, the static stays unset and the next call tries again.
    static Ref<NKDownloadCache> shared = [] {
        auto cache = make<NKDownloadCache>();
        std::string caches = Paths::cachesDirectory();
        // The caches folder is made first, since setStoragePath does not create parent folders.
        FileManager::createDirectory(caches, true);
        cache->setStoragePath(Paths::join(caches, "NKHTTPRequestCache"));
        return cache;
    }();
    return shared;
}

NKDownloadCache::NKDownloadCache()
    : accessLock_(std::make_shared<std::recursive_mutex>()), defaultCachePolicy_(NKReloadIfDifferentCachePolicy) {}

// The caller shares ownership of the mutex and may hold it across several cache calls to make them
// one step.
std::shared_ptr<std::recursive_mutex> NKDownloadCache::accessLock() const { return accessLock_.load(); }
void NKDownloadCache::setAccessLock(std::shared_ptr<std::recursive_mutex> lock) {
    // A null lock is ignored, because the other methods dereference the loaded pointer without a
    // check.
    if (lock) accessLock_.store(std::move(lock));
}

int NKDownloadCache::defaultCachePolicy() const {
    // The local shared pointer keeps this mutex alive until the guard has released it, even if
    // setAccessLock swaps in another meanwhile. The same pair of lines opens the other locked
    // methods, and the order of the two matters.
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    return defaultCachePolicy_;
}

void NKDownloadCache::setDefaultCachePolicy(int policy) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    // Storing "use default" as the default would leave effectivePolicy with no real policy to
    // return, so it is replaced here.
    defaultCachePolicy_ = policy == NKUseDefaultCachePolicy ? NKReloadIfDifferentCachePolicy : policy;
}

bool NKDownloadCache::shouldRespectCacheControlHeaders() const {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    return shouldRespectCacheControlHeaders_;
}

void NKDownloadCache::setShouldRespectCacheControlHeaders(bool respect) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    shouldRespectCacheControlHeaders_ = respect;
}

std::string NKDownloadCache::storagePath() const {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    return storagePath_;
}

void NKDownloadCache::setStoragePath(std::string path) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    // This has to run before the path changes, since the clearing works on storagePath_. On the
    // first call the path is empty and it returns at once.
    clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
    storagePath_ = std::move(path);
    // The root comes first in the list, because the two store folders are made inside it without
    // creating parents.
    for (const std::string& folder : {storagePath_, Paths::join(storagePath_, SessionStoreFolder),
                                      Paths::join(storagePath_, PermanentStoreFolder)}) {
        bool isDirectory = false;
        if (!FileManager::fileExists(folder, &isDirectory)) {
            FileManager::createDirectory(folder, false);
            // Success is judged by looking again rather than by the result of the creation; this
            // look also fills isDirectory for the check below.
            if (!FileManager::fileExists(folder, &isDirectory))
                throw NKDownloadCacheException("FailedToCreateCacheDirectory",
                                               format("Failed to create a directory for the cache at '%s'",
                                                      folder.c_str()));
        }
        if (!isDirectory)
            throw NKDownloadCacheException(
                "FileExistsAtCachePath",
                format("Cannot create a directory for the cache at '%s', because a file already exists", folder.c_str()));
    }
    // Session entries that an earlier run left under the new path go here, so a session store
    // starts empty.
    clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
}

std::string NKDownloadCache::keyForRequest(const NKHTTPRequest& request) {
    // Only the URL makes the key, so two requests that differ just in headers share an entry,
    // while a different query string gives another one.
    return Crypto::md5Hex(request.url().absoluteString(), true);
}

bool NKDownloadCache::serverAllowsResponseCachingForRequest(const NKHTTPRequest& request) {
    std::optional<HTTPHeaders> headers = request.responseHeaders();
    // Without reply headers nothing forbids storing, so the answer is yes.
    if (!headers) return true;
    std::string cacheControl = lowercased((*headers)["Cache-Control"]);
    std::string pragma = lowercased((*headers)["Pragma"]);
    return cacheControl != "no-cache" && cacheControl != "no-store" && pragma != "no-cache";
}

void NKDownloadCache::storeResponseForRequest(NKHTTPRequest& request, double maxAge) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    std::optional<HTTPHeaders> response = request.responseHeaders();
    // Only a complete 200 reply is stored. A 304 or an error leaves an existing entry as it was.
    if (storagePath_.empty() || request.error() || !response || request.responseStatusCode() != 200) return;
    if (shouldRespectCacheControlHeaders_ && !serverAllowsResponseCachingForRequest(request)) return;
    if (effectivePolicy(request, *this) == NKIgnoreCachePolicy) return;

    // Any policy but the session one stores permanently.
    std::string folder = Paths::join(storagePath_, request.cacheStoragePolicy() != NKCacheForSessionDurationCacheStoragePolicy
                                                       ? PermanentStoreFolder
                                                       : SessionStoreFolder);
    std::string base = Paths::join(folder, keyForRequest(request));

    HTTPHeaders headers = *response;
    std::optional<Data> body;
    // A reply downloaded to a file is copied from there further down, so its body is not loaded
    // into memory here.
    if (request.downloadDestinationPath().empty()) {
        body = request.responseData();
        if (!body) return; // a body that does not inflate is not worth keeping
    }
    // The body is stored inflated, and its length says so.
    if (request.isResponseCompressed()) {
        headers.remove("Content-Encoding");
        if (body) headers.set("Content-Length", std::to_string(body->size()));
    }
    // Zero keeps the server's own expiry headers. Otherwise 3600.7 becomes "max-age=3600", the
    // form leadingMaxAge reads back. "Expires" has to go as well, because the currency check
    // honours it too and an earlier date there would cut the requested age short.
    if (maxAge != 0) {
        headers.remove("Expires");
        headers.set("Cache-Control", format("max-age=%i", static_cast<int>(maxAge)));
    }
    // The currency check counts max-age from this date.
    headers.set(FetchDateHeader, DateFormat::rfc1123(Clock::now()));
    // Writes that fail leave no entry worth keeping; the request is served
    // all the same.
    if (!FileManager::writeAtomically(base + "." + HeadersExtension, encodeHeaders(headers), 0600)) return;

    std::string dataPath = base + "." + DataExtension;
    if (!request.downloadDestinationPath().empty()) {
        // The old body is removed first so that the copy does not meet a file of the same name.
        FileManager::removeItem(dataPath);
        FileManager::copyItem(request.downloadDestinationPath(), dataPath);
    } else {
        FileManager::writeAtomically(dataPath,
                                     std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), 0600);
    }
}

// Returns an empty string when there is no path set or no such file. The session folder is
// searched first, so its file wins when both stores hold one for the URL.
std::string NKDownloadCache::pathToCachedFile(NKHTTPRequest& request, const char* extension) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    if (storagePath_.empty()) return {};
    std::string name = keyForRequest(request) + "." + extension;
    for (const char* folder : {SessionStoreFolder, PermanentStoreFolder}) {
        std::string path = Paths::join(Paths::join(storagePath_, folder), name);
        if (FileManager::fileExists(path)) return path;
    }
    return {};
}

std::string NKDownloadCache::pathToCachedResponseDataForRequest(NKHTTPRequest& request) {
    return pathToCachedFile(request, DataExtension);
}

std::string NKDownloadCache::pathToCachedResponseHeadersForRequest(NKHTTPRequest& request) {
    return pathToCachedFile(request, HeadersExtension);
}

std::optional<HTTPHeaders> NKDownloadCache::cachedHeadersForRequest(NKHTTPRequest& request) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    std::string path = pathToCachedResponseHeadersForRequest(request);
    if (path.empty()) return std::nullopt;
    std::optional<Data> bytes = FileManager::contentsOfFile(path);
    if (!bytes) return std::nullopt;
    // The view points into bytes, which is fine because decodeHeaders copies each name and value
    // into its own strings.
    return decodeHeaders(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<Data> NKDownloadCache::cachedResponseDataForRequest(NKHTTPRequest& request) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    std::string path = pathToCachedResponseDataForRequest(request);
    if (path.empty()) return std::nullopt;
    return FileManager::contentsOfFile(path);
}

void NKDownloadCache::removeCachedDataForRequest(NKHTTPRequest& request) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    std::string headers = pathToCachedResponseHeadersForRequest(request);
    std::string data = pathToCachedResponseDataForRequest(request);
    if (headers.empty() || data.empty()) return;
    FileManager::removeItem(headers);
    FileManager::removeItem(data);
}

bool NKDownloadCache::isCachedDataCurrentForRequest(NKHTTPRequest& request) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    if (storagePath_.empty()) return false;
    std::optional<HTTPHeaders> stored = cachedHeadersForRequest(request);
    // An entry counts only when both its files exist; headers without a body cannot serve a
    // request.
    if (!stored || pathToCachedResponseDataForRequest(request).empty()) return false;

    if (shouldRespectCacheControlHeaders_) {
        Date now = Clock::now();
        if (std::optional<std::string> expires = stored->value("Expires")) {
            // A date that cannot be parsed is ignored and does not make the entry stale by itself.
            if (std::optional<Date> date = NKHTTPRequest::dateFromRFC1123String(*expires); date && *date < now)
                return false;
        }
        if (std::optional<double> maxAge = leadingMaxAge((*stored)["Cache-Control"])) {
            std::optional<Date> fetched = NKHTTPRequest::dateFromRFC1123String((*stored)[FetchDateHeader]);
            // Fetched at second 1000 with max-age=60, the entry is current up to 1060 and stale
            // after it. Without a readable fetch date the age is unknown and this test is skipped.
            if (fetched && fetched->seconds + *maxAge < now.seconds) return false;
        }
    }

    std::optional<HTTPHeaders> response = request.responseHeaders();
    // Before any reply has arrived, the expiry tests alone decide. A 304 means the server
    // confirmed the stored copy, so there is nothing to compare.
    if (response && request.responseStatusCode() != 304) {
        for (const char* validator : {"Etag", "Last-Modified"}) {
            std::optional<std::string> fresh = response->value(validator);
            std::optional<std::string> kept = stored->value(validator);
            // Both validators must be present on both sides and equal; one that is missing counts
            // as a change.
            if (!fresh || !kept || *fresh != *kept) return false;
        }
    }
    return true;
}

void NKDownloadCache::clearCachedResponsesForStoragePolicy(int storagePolicy) {
    auto lock = accessLock_.load();
    std::lock_guard guard(*lock);
    if (storagePath_.empty()) return;
    std::string folder = Paths::join(storagePath_, storagePolicy == NKCachePermanentlyCacheStoragePolicy
                                                       ? PermanentStoreFolder
                                                       : SessionStoreFolder);
    bool isDirectory = false;
    // A folder that does not exist yet has nothing to clear. setStoragePath relies on this when
    // its old folder has gone.
    if (!FileManager::fileExists(folder, &isDirectory) || !isDirectory) return;
    std::optional<std::vector<std::string>> names = FileManager::contentsOfDirectory(folder);
    if (!names)
        throw NKDownloadCacheException("FailedToTraverseCacheDirectory",
                                       format("Listing cache directory failed at path '%s'", folder.c_str()));
    for (const std::string& name : *names) {
        std::string extension = Paths::extension(name);
        if (extension != DataExtension && extension != HeadersExtension) continue;
        // The first file that cannot be removed ends the clearing with an exception; files removed
        // before it stay removed.
        if (!FileManager::removeItem(Paths::join(folder, name)))
            throw NKDownloadCacheException("FailedToRemoveCacheFile",
                                           format("Failed to remove cached data at path '%s'", folder.c_str()));
    }
}

} // namespace zd
