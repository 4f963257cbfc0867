// NKDownloadCache: the on-disk cache of HTTP replies a request can be given.
//
// It keeps the head and body of successful GET replies in a folder kept
// for this run ("SessionStore") or kept until cleared ("PermanentStore"),
// named by the MD5 digest of the URL, so no URL chooses a path. It tells a
// request whether a stored reply is still current from its expiry headers
// and validators, and answers the engine's questions by the request's cache
// policy. Every operation holds the cache's recursive lock, so the main and
// the network thread may use one cache at once.
#pragma once

#include "net/NKCacheDelegate.h"
#include "platform/foundation/Object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zd {

// A cache folder that cannot be made, listed or cleared; name() is one of
// "FailedToCreateCacheDirectory", "FileExistsAtCachePath",
// "FailedToTraverseCacheDirectory", "FailedToRemoveCacheFile".
class NKDownloadCacheException : public std::runtime_error {
public:
    NKDownloadCacheException(std::string name, const std::string& reason)
        : std::runtime_error(reason), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class NKDownloadCache : public Object, public NKCacheDelegate {
public:
    static constexpr const char* SessionStoreFolder = "SessionStore";
    static constexpr const char* PermanentStoreFolder = "PermanentStore";
    static constexpr const char* FetchDateHeader = "X-NKHTTPRequest-Fetch-date";

    // One cache for the process, in "NKHTTPRequestCache" under the user's
    // caches folder; first used from one thread.
    static Ref<NKDownloadCache> sharedCache();

    NKDownloadCache();

    // Empty until set. Setting clears the session entries under the old and
    // the new path and makes the folders (not their parents); throws
    // NKDownloadCacheException when they cannot be made.
    std::string storagePath() const;
    void setStoragePath(std::string path);

    int defaultCachePolicy() const override;
    // 0 stands for the default, 2.
    void setDefaultCachePolicy(int policy);
    bool shouldRespectCacheControlHeaders() const;
    void setShouldRespectCacheControlHeaders(bool respect);
    std::shared_ptr<std::recursive_mutex> accessLock() const;
    void setAccessLock(std::shared_ptr<std::recursive_mutex> lock);

    void storeResponseForRequest(NKHTTPRequest& request, double maxAge) override;
    std::optional<HTTPHeaders> cachedHeadersForRequest(NKHTTPRequest& request) override;
    std::optional<Data> cachedResponseDataForRequest(NKHTTPRequest& request) override;
    std::string pathToCachedResponseDataForRequest(NKHTTPRequest& request) override;
    std::string pathToCachedResponseHeadersForRequest(NKHTTPRequest& request) override;
    void removeCachedDataForRequest(NKHTTPRequest& request) override;
    bool isCachedDataCurrentForRequest(NKHTTPRequest& request) override;
    // Policy 1 clears the permanent folder, any other the session folder;
    // files of other kinds stay.
    void clearCachedResponsesForStoragePolicy(int storagePolicy) override;

    // False when the reply's "Cache-Control" is exactly "no-cache" or
    // "no-store", or its "Pragma" exactly "no-cache".
    static bool serverAllowsResponseCachingForRequest(const NKHTTPRequest& request);
    // The MD5 digest of the request URL, as 32 upper-case hex digits.
    static std::string keyForRequest(const NKHTTPRequest& request);

private:
    std::string pathToCachedFile(NKHTTPRequest& request, const char* extension);

    std::atomic<std::shared_ptr<std::recursive_mutex>> accessLock_;
    std::string storagePath_;
    int defaultCachePolicy_;
    bool shouldRespectCacheControlHeaders_ = true;
};

} // namespace zd
