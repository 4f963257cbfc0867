// LTURLRequestQueue and LTRequestLoader: how the cached loader carries out
// its requests.
//
// The queue answers a request from the cache when its policy allows, joins
// requests for one cache key onto one network load (a POST or PUT always
// gets a load of its own), runs at most five loads at once, no more than
// four for one host so another host's requests never wait behind it, and
// lets the rest wait until a load ends and frees a slot (all of them while
// suspended), ends a load that makes too little progress, stores what it
// loaded and tells each request's delegates how it ended. A loader performs one load through
// a URLConnection on the main run loop and serves every request attached to
// it. Bodies are collected without trusting the announced length: a reply
// whose body passes the content-length limit in force fails. An image
// reply is decoded on a worker thread while the next loads run; the loader
// stays the one a request for its URL joins, and the decoded image reaches
// the requests on the main run loop (a synchronous load decodes in place).
// Reply bodies go to the disk cache behind the load (LTURLCache's writer).
#pragma once

#include "lattice/network/LTURLResponse.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/net/URLConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zd {

class LTRequestLoader;
class LTURLRequest;

// The loads in progress, process-wide; the status bar's activity indicator
// shows while it is above 0 (or another kind of network work runs,
// platform/ui/NetworkActivity.h).
void LTNetworkRequestStarted();
void LTNetworkRequestStopped();
int LTNetworkRequestCount();

class LTURLRequestQueue : public Object {
public:
    static constexpr int MaxConcurrentLoads = 5;
    // One host's loads leave a slot free for the others.
    static constexpr int MaxLoadsPerHost = MaxConcurrentLoads - 1;
    // A load that moves fewer bytes a second than this, on average over
    // StallSeconds, ends (NSURLErrorTimedOut): its slot goes to a waiting load.
    static constexpr double MinBytesPerSecond = 512;
    static constexpr double StallSeconds = 15;
    // The buffer of a reply grows with what arrives; its announced length
    // only sizes it up to this.
    static constexpr size_t MaxInitialBufferSize = 256 * 1024;
    // However steadily a host drips bytes, a load ends after this long, so
    // one slow host cannot hold a slot that other loads wait for.
    static constexpr double MaxLoadSeconds = 120;

    LTURLRequestQueue() = default;
    ~LTURLRequestQueue() override;

    static const Ref<LTURLRequestQueue>& mainQueue();
    static void setMainQueue(Ref<LTURLRequestQueue> queue);

    std::uint32_t maxContentLength() const { return maxContentLength_; }
    void setMaxContentLength(std::uint32_t bytes) { maxContentLength_ = bytes; }
    const std::optional<std::string>& userAgent() const { return userAgent_; }
    void setUserAgent(std::optional<std::string> agent) { userAgent_ = std::move(agent); }
    float imageCompressionQuality() const { return imageCompressionQuality_; }
    void setImageCompressionQuality(float quality) { imageCompressionQuality_ = quality; }
    bool suspended() const { return suspended_; }
    void setSuspended(bool suspended);
    // The floor of progress of the loads started from now on (0 bytes: none).
    void setStallLimit(double minBytesPerSecond, double seconds) {
        minBytesPerSecond_ = minBytesPerSecond;
        stallSeconds_ = seconds;
    }

    // True when the cache answered at once (the delegates have been told).
    bool sendRequest(const Ref<LTURLRequest>& request);
    bool sendSynchronousRequest(const Ref<LTURLRequest>& request);
    void cancelRequest(const Ref<LTURLRequest>& request);
    // Requests with the object among their delegates, or whose user info
    // is an LTUserInfo working for it.
    void cancelRequestsWithDelegate(const Object* object);
    void cancelAllRequests();

    URLRequest createNSURLRequest(const Ref<LTURLRequest>& request, const std::optional<std::string>& url);

    int totalLoading() const { return totalLoading_; }

    // From the loaders.
    void loaderDidLoadResponse(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response,
                               const std::shared_ptr<const Data>& data);
    // The load is over and its image decodes: its slot goes to a waiting load.
    void loaderWillDecode(LTRequestLoader& loader);
    void loaderDidDecode(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response, const LTURLDecodedBytes& decoded);
    void loaderDidLoadUnmodifiedResponse(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response);
    void loaderDidFailLoadWithError(LTRequestLoader& loader, const Error& error);
    void loaderDidCancel(LTRequestLoader& loader, bool wasLoading);

private:
    friend class LTRequestLoader;

    struct CacheLookup {
        bool found = false;
        LTURLResponseData data;
        std::optional<Error> error;
        std::optional<Date> timestamp;
    };

    bool loadRequestFromCache(const Ref<LTURLRequest>& request);
    void finishLoad(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response,
                    const std::shared_ptr<const Data>& data, const LTURLResponseData& delivered);
    CacheLookup loadFromCache(const std::string& url, const std::string& cacheKey, double expires, bool fromDisk);
    bool cacheDataExists(const std::string& url, const std::string& cacheKey, double expires, bool fromDisk);
    void executeLoader(const Ref<LTRequestLoader>& loader);
    // A slot for the loader's network load, and its end; a loader holds at
    // most one.
    bool hasSlotFor(const LTRequestLoader& loader) const;
    void takeSlot(LTRequestLoader& loader);
    void releaseSlot(LTRequestLoader& loader);
    void loadNextInQueue();
    void removeLoader(LTRequestLoader& loader);
    void dropLoaderEntry(LTRequestLoader& loader);
    Ref<LTRequestLoader> loaderForRequest(const Ref<LTURLRequest>& request) const;

    std::unordered_multimap<std::string, Ref<LTRequestLoader>> loaders_;
    std::vector<Ref<LTRequestLoader>> loaderQueue_;
    int totalLoading_ = 0;
    std::unordered_map<std::string, int> loadingPerHost_;
    double minBytesPerSecond_ = MinBytesPerSecond;
    double stallSeconds_ = StallSeconds;
    std::uint32_t maxContentLength_ = 150000;
    std::optional<std::string> userAgent_;
    float imageCompressionQuality_ = 0.75f;
    bool suspended_ = false;
};

class LTRequestLoader : public Object, public URLConnectionDelegate {
public:
    LTRequestLoader(const Ref<LTURLRequest>& request, LTURLRequestQueue& queue);
    ~LTRequestLoader() override;

    const std::string& urlPath() const { return urlPath_; }
    const std::string& URL() const { return urlPath_; }
    const std::string& cacheKey() const { return cacheKey_; }
    // Scheme, host and port: the loads that share a server.
    const std::string& hostKey() const { return hostKey_; }
    std::int32_t cachePolicy() const { return cachePolicy_; }
    double cacheExpirationAge() const { return cacheExpirationAge_; }
    const std::vector<Ref<LTURLRequest>>& requests() const { return requests_; }
    bool isLoading() const { return connection_ != nullptr; }
    // Loaded, its image being decoded off the main thread.
    bool isDecoding() const { return decoding_; }
    // The decoded image will not be delivered (its queue is going).
    void abandonDecoding();

    void addRequest(const Ref<LTURLRequest>& request);
    void removeRequest(const Ref<LTURLRequest>& request);
    bool contains(const LTURLRequest& request) const;

    void load(const std::string& url);
    void loadSynchronously(const std::string& url);
    // True while other requests remain on the loader.
    bool cancel(const Ref<LTURLRequest>& request);
    void cancel();

    std::optional<Error> processResponse(const HTTPURLResponse* response, const LTURLResponseData& data);
    void dispatchLoaded(std::optional<Date> timestamp);
    void dispatchError(const Error& error);
    void dispatchLoadedBytes(std::int32_t loaded, std::int32_t expected);

    // As the connection's delegate.
    void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& response) override;
    void connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t> bytes) override;
    void connectionDidSendBodyData(URLConnection&, std::int64_t, std::int64_t written, std::int64_t expected) override;
    void connectionDidFinishLoading(URLConnection&) override;
    void connectionDidFailWithError(URLConnection&, const Error& error) override;

private:
    friend class LTURLRequestQueue; // keeps holdsSlot_

    void connectToURL(const std::string& url, std::string_view mode);
    void releaseConnection();
    // Marks a synchronous load ended and lets its run return at once.
    void endSynchronousLoad();
    void failTooLarge();
    bool wantsBackgroundDecode() const;
    void decodeInBackground(Ref<HTTPURLResponse> response, std::shared_ptr<const Data> data);
    void didDecode(const Ref<HTTPURLResponse>& response, LTURLDecodedBytes decoded);

    std::string urlPath_;
    std::string hostKey_;
    bool holdsSlot_ = false;
    LTURLRequestQueue* queue_;
    std::string cacheKey_;
    std::int32_t cachePolicy_;
    double cacheExpirationAge_;
    std::vector<Ref<LTURLRequest>> requests_;
    std::optional<URLRequest> platformRequest_;
    Ref<URLConnection> connection_;
    Ref<HTTPURLResponse> response_;
    std::shared_ptr<Data> responseData_;
    int retriesLeft_ = 2;
    bool synchronousDone_ = false;
    bool decoding_ = false;
    std::string mode_;
};

} // namespace zd
