// NKCacheDelegate: what a download cache answers the request engine.
//
// A request with a downloadCache asks it, when it starts, whether a stored
// reply may answer it or needs revalidating; stores successful replies when
// they finish; and falls back on the stored reply when a load fails, all by
// the request's cachePolicy. Any object with these operations can serve as a
// cache; the system's on-disk cache implements them.
#pragma once

#include "platform/net/HTTPHeaders.h"

#include <optional>
#include <string>

namespace zd {

class NKHTTPRequest;

// Values of a request's cachePolicy.
enum NKCachePolicy : int {
    NKUseDefaultCachePolicy = 0,
    NKIgnoreCachePolicy = 1,
    NKReloadIfDifferentCachePolicy = 2,
    NKOnlyLoadIfNotCachedCachePolicy = 3,
    NKFallbackToCacheIfLoadFailsCachePolicy = 4,
};

// Values of a request's cacheStoragePolicy.
enum NKCacheStoragePolicy : int {
    NKCacheForSessionDurationCacheStoragePolicy = 0,
    NKCachePermanentlyCacheStoragePolicy = 1,
};

class NKCacheDelegate {
public:
    virtual ~NKCacheDelegate() = default;

    virtual int defaultCachePolicy() const = 0;
    virtual void removeCachedDataForRequest(NKHTTPRequest& request) = 0;
    virtual bool isCachedDataCurrentForRequest(NKHTTPRequest& request) = 0;
    virtual void storeResponseForRequest(NKHTTPRequest& request, double maxAge) = 0;
    virtual std::optional<HTTPHeaders> cachedHeadersForRequest(NKHTTPRequest& request) = 0;
    virtual std::optional<Data> cachedResponseDataForRequest(NKHTTPRequest& request) = 0;
    // Empty when nothing is stored.
    virtual std::string pathToCachedResponseDataForRequest(NKHTTPRequest& request) = 0;
    virtual std::string pathToCachedResponseHeadersForRequest(NKHTTPRequest& request) = 0;
    virtual void clearCachedResponsesForStoragePolicy(int storagePolicy) = 0;
};

} // namespace zd
