/*
 * Answers requests from the cache or over the network, and limits how many ordinary loads connect
 * at once, in total and per host. A request the cache cannot settle joins a load with the same key
 * or gets its own loader, which connects if a slot is free and otherwise waits in loaderQueue_.
 * The loader collects the reply and reports to the queue, which runs the response processors,
 * stores the bytes, tells the delegates and starts waiting loaders. Image replies pass through
 * decoding threads first. Callbacks may drop references to a queue or loader, so methods that call
 * out hold their own.
 */
#include "lattice/network/LTURLRequestQueue.h"

#include "lattice/network/LTModel.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NetworkActivity.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <thread>

namespace zd {

namespace {

// Passed as the maximum age after a 304 reply: the server has just confirmed the kept copy, so its
// age must not rule it out.
constexpr double Unlimited = std::numeric_limits<double>::infinity();
// The platform's "no such file" error, for a missing "bundle://" or "documents://" file.
constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t NSFileReadNoSuchFileError = 260;
// A run loop mode of its own lets a synchronous load wait for its connection without running
// sources that belong only to the default mode.
constexpr std::string_view SynchronousMode = "LTURLRequestQueueSynchronousMode";

// Guards activityCount. The platform is told while the lock is held, so a start and an end from
// two threads cannot reach it in the wrong order.
std::mutex activityMutex;
int activityCount = 0;

Ref<LTURLRequestQueue>& mainSlot() {
    static Ref<LTURLRequestQueue> queue;
    return queue;
}

// Needs all the bits asked for, not just one: policy 18 (16 | 2) has Etag and Disk, while 16 alone
// fails that test.
bool hasBits(std::int32_t policy, std::int32_t bits) { return (policy & bits) == bits; }

// Decodes images on a few threads of its own and hands each result back to
// the main run loop. Loads end in bursts of small images, where waking a
// thread and the main loop per image would cost more than the decode: a
// thread is woken only when none is awake, and the main loop once per batch
// of results.
class ImageDecoder {
public:
    // Runs on a decoding thread; answers what the main thread then runs.
    using Work = std::function<std::function<void()>()>;

    // Never destroyed: its threads may be decoding while the process exits.
    static ImageDecoder& shared() {
        static ImageDecoder* decoder = new ImageDecoder;
        return *decoder;
    }

    void submit(Work work) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(work));
        // waiting_ counts threads blocked without a time limit. A napping thread is not counted,
        // so it costs no notify. Once both threads exist and neither is blocked, the job simply
        // stays in jobs_, where a thread looks again before it blocks.
        if (waiting_ > 0) wake_.notify_one();
        else if (threads_ < MaxThreads) {
            // Counted under the lock before the thread starts, so callers cannot go past
            // MaxThreads together. The count never falls, because run() has no way out of its
            // loop.
            ++threads_;
            std::thread([this] { run(); }).detach();
        }
    }

private:
    static constexpr int MaxThreads = 2;
    static constexpr std::chrono::microseconds LingerNap{100};
    // Ten naps of 100 microseconds give a nominal linger of one millisecond before a thread blocks
    // for good.
    static constexpr int LingerNaps = 10;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A thread that has just finished stays awake a moment, unseen
            // by submit(), looking for work in short naps: the next image of
            // the burst is found soon without the main thread paying a
            // wake-up call for it.
            for (int nap = 0; nap < LingerNaps && jobs_.empty(); ++nap) wake_.wait_for(lock, LingerNap);
            // From here until the decrement submit() can see this thread and will notify it. The
            // predicate is tested before blocking, so a job queued during the last nap is not
            // missed.
            ++waiting_;
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            --waiting_;
            Work work = std::move(jobs_.front());
            jobs_.pop_front();
            // The decode runs without the lock, so submit() on the main thread does not have to
            // wait for it.
            lock.unlock();
            std::function<void()> result = work();
            work = nullptr;
            lock.lock();
            // Only a result that finds the list empty schedules a delivery. If three results
            // arrive before the main loop gets to run, one perform covers them all, since
            // deliver() takes the whole list.
            const bool first = results_.empty();
            results_.push_back(std::move(result));
            if (first) RunLoop::main().perform([this] { deliver(); });
        }
    }

    void deliver() {
        std::vector<std::function<void()>> results;
        {
            std::lock_guard lock(mutex_);
            // The results are taken under the lock but run without it: they reach delegates, which
            // may send requests and end up in submit(), where locking the same mutex again would
            // deadlock. A result added after this swap finds an empty list and schedules its own
            // delivery.
            results.swap(results_);
        }
        for (std::function<void()>& result : results) result();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> jobs_;
    std::vector<std::function<void()>> results_;
    int threads_ = 0;
    int waiting_ = 0;
};

bool isLocalURL(std::string_view url) { return url.starts_with("bundle://") || url.starts_with("documents://"); }

// The quoted tag of an ETag field: from its first double quote to the next,
// both included (so a weak tag loses its "W/"); none without two quotes.
std::optional<std::string> quotedTag(const std::string& value) {
    // For W/"abc" the quotes stand at 2 and 6, so substr(2, 5) returns "abc" with both its quotes.
    const size_t open = value.find('"');
    if (open == std::string::npos) return std::nullopt;
    const size_t close = value.find('"', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return value.substr(open, close - open + 1);
}

} // namespace

void LTNetworkRequestStarted() {
    std::lock_guard lock(activityMutex);
    // Only the step from 0 to 1 is reported, and in LTNetworkRequestStopped() only the step from 1
    // to 0, so overlapping loads appear to the platform as one stretch of activity.
    if (activityCount++ == 0) networkActivityStarted();
}

void LTNetworkRequestStopped() {
    std::lock_guard lock(activityMutex);
    // A stop with nothing running changes nothing.
    if (activityCount > 0 && --activityCount == 0) networkActivityEnded();
}

int LTNetworkRequestCount() {
    std::lock_guard lock(activityMutex);
    return activityCount;
}

// ---------------------------------------------------------------- queue

LTURLRequestQueue::~LTURLRequestQueue() {
    // A job at the decoder keeps its loader alive beyond this queue, whose address the loader
    // holds. Clearing its decoding flag makes the later didDecode() return before it uses queue_,
    // and settles the activity count as well.
    for (const auto& [key, loader] : loaders_) loader->abandonDecoding();
}

const Ref<LTURLRequestQueue>& LTURLRequestQueue::mainQueue() {
    Ref<LTURLRequestQueue>& queue = mainSlot();
    // Runs on first use, and again if setMainQueue() was given a null reference. The result refers
    // to the slot itself, so a caller that must survive a replacement needs a copy.
    if (!queue) queue = make<LTURLRequestQueue>();
    return queue;
}

void LTURLRequestQueue::setMainQueue(Ref<LTURLRequestQueue> queue) { mainSlot() = std::move(queue); }

void LTURLRequestQueue::setSuspended(bool suspended) {
    suspended_ = suspended;
    // Resuming has to start the waiting loaders itself, because no timer looks at the queue.
    if (!suspended) loadNextInQueue();
}

bool LTURLRequestQueue::sendRequest(const Ref<LTURLRequest>& request) {
    // A delegate told below may replace the main queue; this reference keeps the object alive
    // until the method returns.
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    if (loadRequestFromCache(request)) return true;
    request->tellDelegates(&LTURLRequestDelegate::requestDidStartLoad);
    // Tested after the start message, so delegates of a request with no URL hear a start followed
    // by a failure, as with a load that fails later.
    if (request->urlPath().empty()) {
        request->tellDelegates(&LTURLRequestDelegate::requestDidFailLoadWithError, Error(NSURLErrorDomain, NSURLErrorBadURL));
        return false;
    }
    request->setIsLoading(true);
    const std::string& key = request->cacheKey();
    if (!request->isPostOrPut()) {
        // The loader found may be connected, waiting or decoding. Joining takes no slot and starts
        // no transfer: the one reply is delivered to each request on the loader's list.
        if (auto found = loaders_.find(key); found != loaders_.end()) {
            found->second->addRequest(request);
            return false;
        }
    }
    // A POST or PUT load always runs on its own: it never takes the place
    // of a load already under the same key, whose requests would be lost.
    auto loader = make<LTRequestLoader>(request, *this);
    // Several loaders can stand under one key, which is why look-ups for a particular one go
    // through equal_range and compare further.
    loaders_.emplace(key, loader);
    if (suspended_ || !hasSlotFor(*loader)) {
        loaderQueue_.push_back(loader);
    } else {
        // The slot is counted before the connection starts, so a send made in the meantime already
        // sees it as taken.
        takeSlot(*loader);
        loader->load(request->urlPath());
    }
    return false;
}

bool LTURLRequestQueue::sendSynchronousRequest(const Ref<LTURLRequest>& request) {
    if (loadRequestFromCache(request)) return true;
    request->tellDelegates(&LTURLRequestDelegate::requestDidStartLoad);
    if (request->urlPath().empty()) {
        request->tellDelegates(&LTURLRequestDelegate::requestDidFailLoadWithError, Error(NSURLErrorDomain, NSURLErrorBadURL));
        return false;
    }
    request->setIsLoading(true);
    // This loader starts whether or not a slot is free or the queue is suspended, yet its slot is
    // counted, so ordinary loads make room for it. It is not entered in loaders_, so later
    // requests do not join it.
    auto loader = make<LTRequestLoader>(request, *this);
    takeSlot(*loader);
    loader->loadSynchronously(request->urlPath());
    return false;
}

bool LTURLRequestQueue::loadRequestFromCache(const Ref<LTURLRequest>& request) {
    // The key is settled before anything calls cacheKey(), which would otherwise generate one by
    // its own rule.
    if (!request->hasCacheKey()) request->setCacheKey(LTURLCache::sharedCache()->keyForURL(request->urlPath()));
    const std::int32_t policy = request->cachePolicy();
    // With both Etag and Disk set, the server must confirm the copy first, so the cache does not
    // answer here. Policies 18 and 23 therefore leave at this point, as does 4, which has neither
    // the memory nor the disk bit; the default 7 goes on to the look-up.
    if (hasBits(policy, LTURLRequestCachePolicyEtag | LTURLRequestCachePolicyDisk) ||
        !(policy & (LTURLRequestCachePolicyMemory | LTURLRequestCachePolicyDisk)))
        return false;
    // While the queue is suspended the disk is left out, and loadFromCache() then stops after
    // looking for an image in memory.
    const CacheLookup lookup = loadFromCache(request->urlPath(), request->cacheKey(), request->cacheExpirationAge(),
                                             !suspended_ && (policy & LTURLRequestCachePolicyDisk));
    if (!lookup.found) return false;
    request->setIsLoading(false);
    std::optional<Error> error = lookup.error;
    // The processor gets a null response, since no HTTP reply exists here. If it refuses the data
    // the request fails, but the method still returns true: the request is settled and must not go
    // on to the network.
    if (!error && request->response()) error = request->response()->request(*request, nullptr, lookup.data);
    if (error) {
        request->tellDelegates(&LTURLRequestDelegate::requestDidFailLoadWithError, *error);
    } else {
        // An image hit or a local file carries no date and is stamped now; stored bytes keep the
        // date the cache gave for them.
        request->setTimestamp(lookup.timestamp.value_or(Clock::now()));
        request->setRespondedFromCache(true);
        request->tellDelegates(&LTURLRequestDelegate::requestDidFinishLoad);
    }
    return true;
}

LTURLRequestQueue::CacheLookup LTURLRequestQueue::loadFromCache(const std::string& url, const std::string& cacheKey,
                                                                double expires, bool fromDisk) {
    CacheLookup lookup;
    const Ref<LTURLCache>& cache = LTURLCache::sharedCache();
    // The order is images by URL, then local files, then stored bytes by key. An image hit ends
    // the search before the age limit is looked at.
    if (Ref<UIImage> image = cache->imageForURL(url, fromDisk)) {
        lookup.found = true;
        lookup.data = image;
        return lookup;
    }
    if (!fromDisk) return lookup;
    // A local URL counts as found even when its file is missing, with the error set. Callers then
    // report that failure instead of trying to open a connection for it.
    if (isLocalURL(url)) {
        lookup.found = true;
        const std::string path = LTPathForLocalURL(url);
        std::optional<Data> bytes = path.empty() ? std::nullopt : FileManager::contentsOfFile(path);
        if (bytes) lookup.data = std::make_shared<const Data>(std::move(*bytes));
        else lookup.error = Error(NSCocoaErrorDomain, NSFileReadNoSuchFileError);
        return lookup;
    }
    Date timestamp;
    if (std::optional<Data> bytes = cache->dataForKey(cacheKey, expires, &timestamp)) {
        lookup.found = true;
        lookup.data = std::make_shared<const Data>(std::move(*bytes));
        lookup.timestamp = timestamp;
    }
    return lookup;
}

bool LTURLRequestQueue::cacheDataExists(const std::string& url, const std::string& cacheKey, double expires,
                                        bool fromDisk) {
    const Ref<LTURLCache>& cache = LTURLCache::sharedCache();
    // Follows the order of loadFromCache() but only asks whether something is there, so
    // createNSURLRequest() can decide about the tag without reading the data.
    if (cache->hasImageForURL(url, false)) return true;
    if (!fromDisk) return false;
    if (isLocalURL(url)) return cache->hasImageForURL(url, true);
    return cache->hasDataForKey(cacheKey, expires);
}

void LTURLRequestQueue::executeLoader(const Ref<LTRequestLoader>& loader) {
    const std::int32_t policy = loader->cachePolicy();
    if (policy & (LTURLRequestCachePolicyMemory | LTURLRequestCachePolicyDisk)) {
        // A loader may have waited while another load stored the same data, so the cache is asked
        // again just before connecting. A hit ends the loader without using a slot.
        const CacheLookup lookup = loadFromCache(loader->urlPath(), loader->cacheKey(), loader->cacheExpirationAge(),
                                                 policy & LTURLRequestCachePolicyDisk);
        if (lookup.found) {
            // The entry goes before the delegates are told, so one that sends the same URL again
            // from its callback does not join this finished loader.
            dropLoaderEntry(*loader);
            std::optional<Error> error = lookup.error;
            if (!error) error = loader->processResponse(nullptr, lookup.data);
            if (error) loader->dispatchError(*error);
            // An image from memory has no file date; it is stamped now, as
            // the cache-first path does, so a model fed by it reads as loaded.
            else loader->dispatchLoaded(lookup.timestamp.value_or(Clock::now()));
            return;
        }
    }
    takeSlot(*loader);
    loader->load(loader->urlPath());
}

bool LTURLRequestQueue::hasSlotFor(const LTRequestLoader& loader) const {
    if (totalLoading_ >= MaxConcurrentLoads) return false;
    // No entry means that no load to this host holds a slot. Loaders whose URL did not parse share
    // one key and so one allowance.
    auto host = loadingPerHost_.find(loader.hostKey());
    return host == loadingPerHost_.end() || host->second < MaxLoadsPerHost;
}

void LTURLRequestQueue::takeSlot(LTRequestLoader& loader) {
    // The flag ties a loader to at most one count, so taking twice changes nothing and
    // releaseSlot() cannot give back a slot that was never taken.
    if (loader.holdsSlot_) return;
    loader.holdsSlot_ = true;
    ++totalLoading_;
    ++loadingPerHost_[loader.hostKey()];
}

void LTURLRequestQueue::releaseSlot(LTRequestLoader& loader) {
    if (!loader.holdsSlot_) return;
    loader.holdsSlot_ = false;
    totalLoading_ = std::max(0, totalLoading_ - 1);
    auto host = loadingPerHost_.find(loader.hostKey());
    // An entry that falls to zero is erased, so the map holds only hosts with a load running and
    // does not grow with each host visited.
    if (host != loadingPerHost_.end() && --host->second <= 0) loadingPerHost_.erase(host);
}

void LTURLRequestQueue::loadNextInQueue() {
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    // In order, but past a loader whose host already holds its share: a
    // later one of another host takes the free slot. A loader the cache
    // answers takes none, so the next one goes in its place. Whatever
    // still waits starts when a load ends and frees its slot (every end
    // comes back here), so nothing polls meanwhile.
    while (totalLoading_ < MaxConcurrentLoads) {
        auto next = std::find_if(loaderQueue_.begin(), loaderQueue_.end(),
                                 [&](const Ref<LTRequestLoader>& waiting) { return hasSlotFor(*waiting); });
        if (next == loaderQueue_.end()) break;
        // Copied before the erase, which invalidates the iterator. The search starts afresh on
        // each round because executeLoader() may call delegates that send or cancel requests and
        // so change loaderQueue_.
        Ref<LTRequestLoader> loader = *next;
        loaderQueue_.erase(next);
        executeLoader(loader);
    }
}

void LTURLRequestQueue::dropLoaderEntry(LTRequestLoader& loader) {
    // Matches the loader's address and not just its key: a POST may share the key with another
    // load, which an erase by key would remove too.
    auto [first, last] = loaders_.equal_range(loader.cacheKey());
    for (auto it = first; it != last; ++it)
        if (it->second.get() == &loader) {
            loaders_.erase(it);
            return;
        }
}

void LTURLRequestQueue::removeLoader(LTRequestLoader& loader) {
    releaseSlot(loader);
    dropLoaderEntry(loader);
}

Ref<LTRequestLoader> LTURLRequestQueue::loaderForRequest(const Ref<LTURLRequest>& request) const {
    auto [first, last] = loaders_.equal_range(request->cacheKey());
    for (auto it = first; it != last; ++it)
        if (it->second->contains(*request)) return it->second;
    return nullptr;
}

void LTURLRequestQueue::cancelRequest(const Ref<LTURLRequest>& request) {
    if (!request) return;
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    const Ref<LTRequestLoader> loader = loaderForRequest(request);
    if (!loader) return;
    // False means that the loader has lost its last request; it must then leave the waiting list,
    // or it would later be started for nobody. True means that others still want the load.
    if (!loader->cancel(request)) std::erase(loaderQueue_, loader);
}

void LTURLRequestQueue::cancelRequestsWithDelegate(const Object* object) {
    // Requests are collected first and cancelled afterwards, since cancelRequest() can erase from
    // loaders_ and from a loader's request list, which would break the loops below. A request also
    // matches when its user info refers weakly to the object.
    std::vector<Ref<LTURLRequest>> found;
    for (const auto& [key, loader] : loaders_)
        for (const Ref<LTURLRequest>& request : loader->requests()) {
            const auto info = std::dynamic_pointer_cast<LTUserInfo>(request->userInfo());
            if (request->hasDelegate(object) || (info && info->weakRef().lock().get() == object)) found.push_back(request);
        }
    for (const Ref<LTURLRequest>& request : found) cancelRequest(request);
}

void LTURLRequestQueue::cancelAllRequests() {
    // Cancelling takes loaders out of loaders_, so the loop runs over a copy, whose references
    // also keep each loader alive through its own cancel().
    std::vector<Ref<LTRequestLoader>> snapshot;
    for (const auto& [key, loader] : loaders_) snapshot.push_back(loader);
    for (const Ref<LTRequestLoader>& loader : snapshot) loader->cancel();
}

URLRequest LTURLRequestQueue::createNSURLRequest(const Ref<LTURLRequest>& request, const std::optional<std::string>& url) {
    URLRequest platform;
    const std::string text = url ? *url : request ? request->urlPath() : std::string();
    platform.url = URL::parse(text).value_or(zd::URL());
    platform.timeoutInterval = 300;
    platform.deadlineInterval = MaxLoadSeconds;
    platform.minimumBytesPerSecond = minBytesPerSecond_;
    platform.stallInterval = stallSeconds_;
    if (userAgent_) platform.headers.set("User-Agent", *userAgent_);
    // With no request given, as when several share one load, only the URL, the time and speed
    // limits and the user agent are set.
    if (!request) return platform;
    platform.shouldHandleCookies = request->shouldHandleCookies();
    if (request->httpMethod()) platform.method = *request->httpMethod();
    if (auto type = request->contentType()) platform.headers.set("Content-Type", *type);
    if (auto body = request->httpBody()) platform.body = std::move(body);
    // The caller's own fields are set last, after the user agent and content type, so they have
    // the final word.
    for (const auto& [field, value] : request->headers()) platform.headers.set(field, value);
    const std::int32_t policy = request->cachePolicy();
    const Ref<LTURLCache>& cache = LTURLCache::sharedCache();
    if (!cache->disableDiskCache() && hasBits(policy, LTURLRequestCachePolicyEtag | LTURLRequestCachePolicyDisk)) {
        const std::optional<std::string> etag = cache->etagForKey(request->cacheKey());
        // The tag is sent only while a copy is there to use. With the tag alone, a 304 reply would
        // leave nothing to deliver.
        if (etag && !etag->empty() &&
            cacheDataExists(request->urlPath(), request->cacheKey(), request->cacheExpirationAge(),
                            !suspended_ && (policy & LTURLRequestCachePolicyDisk)))
            platform.headers.set("If-None-Match", *etag);
    }
    return platform;
}

void LTURLRequestQueue::loaderDidLoadResponse(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response,
                                              const std::shared_ptr<const Data>& data) {
    const Ref<LTRequestLoader> held = loader.self<LTRequestLoader>();
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    // The slot and the entry are given up before any callback, so a request sent from a delegate
    // neither joins this finished load nor finds its slot still taken. Waiting loaders start last.
    removeLoader(loader);
    finishLoad(loader, response, data, data);
    loadNextInQueue();
}

void LTURLRequestQueue::loaderWillDecode(LTRequestLoader& loader) {
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    // Decoding needs no connection, so the slot goes to the next load at once. The entry stays in
    // loaders_: until the image is delivered, equal requests can still join and cancelRequest()
    // can still find this loader.
    releaseSlot(loader);
    loadNextInQueue();
}

void LTURLRequestQueue::loaderDidDecode(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response,
                                        const LTURLDecodedBytes& decoded) {
    const Ref<LTRequestLoader> held = loader.self<LTRequestLoader>();
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    // Only the entry is left to remove, because loaderWillDecode() has already freed the slot and
    // started the waiting loaders.
    dropLoaderEntry(loader);
    finishLoad(loader, response, decoded.bytes, decoded);
}

void LTURLRequestQueue::finishLoad(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response,
                                   const std::shared_ptr<const Data>& data, const LTURLResponseData& delivered) {
    // Processing comes before storing, so a reply that a processor refuses never enters the cache.
    if (std::optional<Error> error = loader.processResponse(response.get(), delivered)) {
        loader.dispatchError(*error);
        return;
    }
    const std::int32_t policy = loader.cachePolicy();
    if (!(policy & LTURLRequestCachePolicyNoCache)) {
        const Ref<LTURLCache>& cache = LTURLCache::sharedCache();
        if (!cache->disableDiskCache() && hasBits(policy, LTURLRequestCachePolicyEtag | LTURLRequestCachePolicyDisk)) {
            std::optional<std::string> field = response->valueForHTTPHeaderField("ETag");
            // The tag is stored under the same key as the bytes, where createNSURLRequest() looks
            // for it on the next load. A field without two quotes stores none.
            if (field)
                if (std::optional<std::string> tag = quotedTag(*field)) cache->storeEtag(*tag, loader.cacheKey());
        }
        // These are the bytes as received, even when the processors were given a decoded image.
        cache->storeDataForKey(data, loader.cacheKey());
    }
    loader.dispatchLoaded(Clock::now());
}

void LTURLRequestQueue::loaderDidLoadUnmodifiedResponse(LTRequestLoader& loader, const Ref<HTTPURLResponse>& response) {
    const Ref<LTRequestLoader> held = loader.self<LTRequestLoader>();
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    removeLoader(loader);
    const std::int32_t policy = loader.cachePolicy();
    // A 304 reply brings no new content, so the kept copy stands in for it and goes through the
    // processors as a fresh reply would.
    const CacheLookup lookup = loadFromCache(loader.urlPath(), loader.cacheKey(), Unlimited,
                                             !suspended_ && (policy & LTURLRequestCachePolicyDisk));
    if (lookup.error) {
        loader.dispatchError(*lookup.error);
    } else if (lookup.found) {
        if (std::optional<Error> error = loader.processResponse(response.get(), lookup.data)) {
            loader.dispatchError(*error);
        } else {
            // Set before dispatchLoaded(), so delegates can already read it in their finish
            // message.
            for (const Ref<LTURLRequest>& request : loader.requests()) request->setRespondedFromCache(true);
            loader.dispatchLoaded(Clock::now());
        }
    } else {
        // "Not modified", yet nothing is kept to stand for it: the load has
        // no result to give, so it fails rather than leave its requests waiting.
        loader.dispatchError(Error::withDescription(NSURLErrorDomain, 304, "not modified, and no cached copy"));
    }
    loadNextInQueue();
}

void LTURLRequestQueue::loaderDidFailLoadWithError(LTRequestLoader& loader, const Error& error) {
    const Ref<LTRequestLoader> held = loader.self<LTRequestLoader>();
    const Ref<LTURLRequestQueue> keepAlive = self<LTURLRequestQueue>();
    // The loader is taken out before its delegates hear of the error, so one that retries from the
    // callback gets a new load rather than this failed one.
    removeLoader(loader);
    loader.dispatchError(error);
    loadNextInQueue();
}

void LTURLRequestQueue::loaderDidCancel(LTRequestLoader& loader, bool wasLoading) {
    // A loader without a connection is either waiting, and never took a slot, or decoding, and has
    // given it back; only its entry remains to be dropped.
    if (wasLoading) {
        removeLoader(loader);
        loadNextInQueue();
    } else {
        dropLoaderEntry(loader);
    }
}

// ---------------------------------------------------------------- loader

LTRequestLoader::LTRequestLoader(const Ref<LTURLRequest>& request, LTURLRequestQueue& queue)
    : urlPath_(request->urlPath()),
      queue_(&queue),
      cacheKey_(request->cacheKey()),
      cachePolicy_(request->cachePolicy()),
      cacheExpirationAge_(request->cacheExpirationAge()),
      requests_{request} {
    if (std::optional<zd::URL> url = zd::URL::parse(urlPath_))
        hostKey_ = url->scheme() + "://" + url->host() + ":" + std::to_string(url->port().value_or(0));
}

LTRequestLoader::~LTRequestLoader() {
    // A loader destroyed while connected still owes the stop that matches the start in
    // connectToURL().
    if (connection_) {
        connection_->cancel();
        LTNetworkRequestStopped();
    }
}

// The newcomer brings its own processor and delegates; the URL, cache key, policy and maximum age
// stay those of the loader's first request.
void LTRequestLoader::addRequest(const Ref<LTURLRequest>& request) { requests_.push_back(request); }
void LTRequestLoader::removeRequest(const Ref<LTURLRequest>& request) { std::erase(requests_, request); }

bool LTRequestLoader::contains(const LTURLRequest& request) const {
    return std::ranges::any_of(requests_, [&](const Ref<LTURLRequest>& r) { return r.get() == &request; });
}

void LTRequestLoader::load(const std::string& url) {
    if (!connection_) connectToURL(url, DefaultRunLoopMode);
}

void LTRequestLoader::connectToURL(const std::string& url, std::string_view mode) {
    // Counted per connection, not per loader: each call here needs one matching stop, so a retry
    // makes its stop before it connects again.
    LTNetworkRequestStarted();
    mode_ = mode;
    // Several requests share one load only by URL: none of their methods,
    // bodies or header fields is sent.
    // A retry sends what the first attempt sent: building the form again
    // would lose the image parameter the first build consumed.
    if (!platformRequest_) platformRequest_ = queue_->createNSURLRequest(requests_.size() == 1 ? requests_.front() : nullptr, url);
    // Whatever an earlier attempt received is dropped, so a retry cannot append to a partial
    // reply.
    responseData_.reset();
    response_.reset();
    // The loader owns the connection, so the connection gets only a weak link back; a strong one
    // would keep both alive in a cycle.
    connection_ = make<URLConnection>(*platformRequest_, weakSelf<LTRequestLoader>());
    connection_->start(mode);
}

void LTRequestLoader::loadSynchronously(const std::string& url) {
    const Ref<LTRequestLoader> keepAlive = self<LTRequestLoader>();
    // Reset before connecting, because clearing it afterwards could wipe out an end reported while
    // the connection was starting.
    synchronousDone_ = false;
    connectToURL(url, SynchronousMode);
    // Each run returns after the source it handled, so the load returns as
    // soon as its reply is handled rather than at the end of a slice.
    while (connection_ && !synchronousDone_) RunLoop::current().runMode(SynchronousMode, 1, true);
}

// A load a timer ended (a time-out) wakes its run with an empty perform:
// a run returns early only after a source it handled, never a timer.
void LTRequestLoader::endSynchronousLoad() {
    synchronousDone_ = true;
    if (mode_ == SynchronousMode) RunLoop::current().perform([] {}, SynchronousMode);
}

void LTRequestLoader::releaseConnection() {
    responseData_.reset();
    if (connection_) connection_->cancel();
    connection_.reset();
}

bool LTRequestLoader::cancel(const Ref<LTURLRequest>& request) {
    const Ref<LTRequestLoader> keepAlive = self<LTRequestLoader>();
    // Returns whether the loader still serves someone. With requests A and B, cancelling A tells
    // its delegates and returns true while the load goes on; cancelling B then empties the list,
    // ends the load and returns false.
    if (contains(*request)) {
        request->setIsLoading(false);
        request->tellDelegates(&LTURLRequestDelegate::requestDidCancelLoad);
        removeRequest(request);
    }
    if (!requests_.empty()) return true;
    // The connection marks a load in transfer, so this is read before releaseConnection() clears
    // it. It is false for a loader that waits or decodes.
    const bool wasLoading = connection_ != nullptr;
    queue_->loaderDidCancel(*this, wasLoading);
    abandonDecoding();
    if (wasLoading) {
        LTNetworkRequestStopped();
        releaseConnection();
        endSynchronousLoad();
    }
    return false;
}

void LTRequestLoader::cancel() {
    // Each cancel(request) erases from requests_, so the loop needs a copy. The last one finds the
    // list empty and ends the load.
    const auto snapshot = requests_;
    for (const Ref<LTURLRequest>& request : snapshot) cancel(request);
}

std::optional<Error> LTRequestLoader::processResponse(const HTTPURLResponse* response, const LTURLResponseData& data) {
    const auto snapshot = requests_;
    // The first error ends the loop, and callers then fail the whole load, including requests
    // whose processors had already accepted the data. Requests without a processor are passed
    // over.
    for (const Ref<LTURLRequest>& request : snapshot)
        if (request->response())
            if (std::optional<Error> error = request->response()->request(*request, response, data)) return error;
    return std::nullopt;
}

void LTRequestLoader::dispatchLoaded(std::optional<Date> timestamp) {
    // Delegates may cancel requests from their callback and so change requests_; the copy keeps
    // the loop valid. Each request's state is set before its message, so its delegates find it
    // finished.
    const auto snapshot = requests_;
    for (const Ref<LTURLRequest>& request : snapshot) {
        request->setTimestamp(timestamp);
        request->setIsLoading(false);
        request->tellDelegates(&LTURLRequestDelegate::requestDidFinishLoad);
    }
}

void LTRequestLoader::dispatchError(const Error& error) {
    const auto snapshot = requests_;
    for (const Ref<LTURLRequest>& request : snapshot) {
        request->setIsLoading(false);
        request->tellDelegates(&LTURLRequestDelegate::requestDidFailLoadWithError, error);
    }
}

void LTRequestLoader::dispatchLoadedBytes(std::int32_t loaded, std::int32_t expected) {
    const auto snapshot = requests_;
    for (const Ref<LTURLRequest>& request : snapshot) {
        // The figures come from connectionDidSendBodyData(), so the totals count bytes of the
        // request body sent, not bytes of the reply.
        request->setTotalBytesLoaded(loaded);
        request->setTotalBytesExpected(expected);
        request->tellDelegates(&LTURLRequestDelegate::requestDidUploadData);
    }
}

void LTRequestLoader::connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& response) {
    response_ = response;
    // A negative length counts as 0, which passes the limit and reserves nothing; the check on
    // arriving data still applies.
    const std::int64_t announced = std::max<std::int64_t>(0, response->expectedContentLength());
    const std::uint32_t limit = queue_->maxContentLength();
    if (limit != 0 && announced > std::int64_t(limit)) {
        // Announced too large is as much a failure as found too large.
        failTooLarge();
        return;
    }
    responseData_ = std::make_shared<Data>();
    // The announced length is the server's word only: it sizes the buffer
    // up to a cap, and the bytes that really arrive do the rest.
    responseData_->reserve(static_cast<size_t>(std::min<std::int64_t>(announced, LTURLRequestQueue::MaxInitialBufferSize)));
}

void LTRequestLoader::connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t> bytes) {
    // There is no buffer before a response has been accepted or after the connection was released,
    // so such bytes are dropped.
    if (!responseData_) return;
    const std::uint32_t limit = queue_->maxContentLength();
    // Tested before appending, so the buffer does not pass the limit: with a limit of 1000 and 900
    // bytes held, a chunk of 100 is taken and one of 101 fails the load. A limit of 0 means none.
    if (limit != 0 && responseData_->size() + bytes.size() > limit) {
        failTooLarge();
        return;
    }
    responseData_->insert(responseData_->end(), bytes.begin(), bytes.end());
}

void LTRequestLoader::failTooLarge() {
    const Ref<LTRequestLoader> keepAlive = self<LTRequestLoader>();
    // The count, the connection and a synchronous wait are settled before the queue hears of the
    // failure, so delegates told by it may start new loads while this one is fully closed.
    LTNetworkRequestStopped();
    releaseConnection();
    endSynchronousLoad();
    queue_->loaderDidFailLoadWithError(
        *this, Error::withDescription(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum, "the reply is too large"));
}

void LTRequestLoader::connectionDidSendBodyData(URLConnection&, std::int64_t, std::int64_t written, std::int64_t expected) {
    // The progress fields hold 32 bits, so larger figures are capped: 3000000000 bytes are
    // reported as 2147483647 instead of wrapping to a negative number.
    dispatchLoadedBytes(static_cast<std::int32_t>(std::min<std::int64_t>(written, INT32_MAX)),
                        static_cast<std::int32_t>(std::min<std::int64_t>(expected, INT32_MAX)));
}

void LTRequestLoader::connectionDidFinishLoading(URLConnection&) {
    const Ref<LTRequestLoader> keepAlive = self<LTRequestLoader>();
    const Ref<HTTPURLResponse> response = response_;
    // The bytes are moved out first because releaseConnection() clears responseData_. If no buffer
    // was made, an empty one stands in, so the later steps get a non-null pointer.
    std::shared_ptr<const Data> data = responseData_ ? std::move(responseData_) : std::make_shared<Data>();
    releaseConnection();
    endSynchronousLoad();
    // A missing response becomes status 0, which ends as a failure like the other codes outside
    // 200 to 299 and 304.
    const int status = response ? response->statusCode() : 0;
    if (status >= 200 && status <= 299 && wantsBackgroundDecode()) {
        // Still busy for the activity count until the image is delivered.
        decodeInBackground(response, std::move(data));
        // The queue is told after decoding_ is set. Starting other loaders can reach a delegate
        // that cancels this request, and cancel() must then find a decode to abandon.
        queue_->loaderWillDecode(*this);
        return;
    }
    LTNetworkRequestStopped();
    if (status >= 200 && status <= 299) queue_->loaderDidLoadResponse(*this, response, data);
    else if (status == 304) queue_->loaderDidLoadUnmodifiedResponse(*this, response);
    else queue_->loaderDidFailLoadWithError(*this, Error(NSURLErrorDomain, status));
}

bool LTRequestLoader::wantsBackgroundDecode() const {
    // A synchronous load ends inside its own run of the loop.
    if (mode_ != DefaultRunLoopMode) return false;
    // One request with an image processor is enough to send the shared reply to the decoder.
    const bool decodesImage = std::ranges::any_of(requests_, [](const Ref<LTURLRequest>& request) {
        return dynamic_cast<const LTURLImageResponse*>(request->response().get()) != nullptr;
    });
    // An image already in memory is delivered from there, not decoded.
    return decodesImage && !LTURLCache::sharedCache()->hasImageForURL(urlPath_, false);
}

void LTRequestLoader::decodeInBackground(Ref<HTTPURLResponse> response, std::shared_ptr<const Data> data) {
    decoding_ = true;
    // The job holds a strong reference, so the loader outlives the decode even if the queue has
    // dropped it and its requests are cancelled.
    ImageDecoder::shared().submit(
        [loader = self<LTRequestLoader>(), response = std::move(response), data = std::move(data)]() mutable {
            std::optional<Error> ignored;
            // The decoder's error is not passed on. The result goes to processResponse() together
            // with the bytes, and the processors there decide whether the load succeeds.
            Ref<UIImage> image = UIImage::decode(std::span<const std::uint8_t>(data->data(), data->size()), 1, &ignored);
            // Everything of the loader goes back to the main thread with the
            // result, so none of it is released on this one.
            return std::function<void()>([loader = std::move(loader), response = std::move(response),
                                          decoded = LTURLDecodedBytes{std::move(data), std::move(image)}]() mutable {
                loader->didDecode(response, std::move(decoded));
            });
        });
}

void LTRequestLoader::didDecode(const Ref<HTTPURLResponse>& response, LTURLDecodedBytes decoded) {
    if (!decoding_) return; // cancelled meanwhile
    decoding_ = false;
    // This is the stop that connectionDidFinishLoading() held back when it chose to decode.
    LTNetworkRequestStopped();
    queue_->loaderDidDecode(*this, response, decoded);
}

void LTRequestLoader::abandonDecoding() {
    if (!decoding_) return;
    // The thread's work is not interrupted; didDecode() finds the flag cleared and drops the
    // result. It returns before its own stop, so the stop is made here.
    decoding_ = false;
    LTNetworkRequestStopped();
}

void LTRequestLoader::connectionDidFailWithError(URLConnection&, const Error& error) {
    const Ref<LTRequestLoader> keepAlive = self<LTRequestLoader>();
    LTNetworkRequestStopped();
    releaseConnection();
    // Only a host that cannot be found is tried again, while retriesLeft_ lasts. The early return
    // leaves the queue untold, so the loader keeps its slot and entry, and a synchronous caller
    // goes on waiting on the new connection.
    if (error.domain() == NSURLErrorDomain && error.code() == NSURLErrorCannotFindHost && retriesLeft_ > 0) {
        --retriesLeft_;
        connectToURL(urlPath_, mode_);
        return;
    }
    // Reached only when no retry follows; ending the wait earlier would let loadSynchronously()
    // return before the second attempt had run.
    endSynchronousLoad();
    queue_->loaderDidFailLoadWithError(*this, error);
}

} // namespace zd
