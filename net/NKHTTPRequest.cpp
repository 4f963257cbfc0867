// Creation, copying and the lifecycle of a request: start, the start step,
// cancel and the end of every run.
#include "net/NKHTTPRequest.h"

#include "net/detail/Files.h"
#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPStream.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

namespace zd {

namespace detail {

// Initialising a function-local static is thread-safe, so the first callers may come from several
// threads at once. The object is held by pointer and never deleted, so no static destructor takes
// it away from code still running while the process exits.
RequestGlobals& globals() {
    static auto* state = new RequestGlobals; // used until the process ends
    return *state;
}

Error requestError(int code, std::string description) {
    return Error::withDescription(NetworkRequestErrorDomain, code, std::move(description));
}

// Gives the fixed text for the codes listed. Any other code keeps its number but gets the
// connection failure text: 8 (NKFileManagementError) comes back as code 8 with "A connection
// failure occurred", so a failure that needs its own words goes through requestError().
Error sharedError(int code) {
    switch (code) {
    case NKRequestTimedOutErrorType: return requestError(code, "The request timed out");
    case NKAuthenticationErrorType: return requestError(code, "Authentication needed");
    case NKRequestCancelledErrorType: return requestError(code, "The request was cancelled");
    case NKUnableToCreateRequestErrorType: return requestError(code, "Unable to create request (bad url?)");
    case NKTooMuchRedirectionErrorType:
        return requestError(code, "The request failed because it redirected too many times");
    default: return requestError(code, "A connection failure occurred");
    }
}

} // namespace detail

using namespace detail;

namespace {

// The default selectors: each sends the delegate the method of its event.
void sendStarted(NKHTTPRequestDelegate& d, NKHTTPRequest& r) { d.requestStarted(r); }
void sendHeaders(NKHTTPRequestDelegate& d, NKHTTPRequest& r) { d.requestReceivedResponseHeaders(r); }
void sendFinished(NKHTTPRequestDelegate& d, NKHTTPRequest& r) { d.requestFinished(r); }
void sendFailed(NKHTTPRequestDelegate& d, NKHTTPRequest& r) { d.requestFailed(r); }

} // namespace

// The process-wide defaults are copied in here, once. A default changed later affects only
// requests made after the change, never one that already exists.
NKHTTPRequest::NKHTTPRequest(URL url) : d_(std::make_unique<RequestState>()) {
    d_->description.url = std::move(url);
    d_->listeners.didStartSelector = sendStarted;
    d_->listeners.didReceiveResponseHeadersSelector = sendHeaders;
    d_->listeners.didFinishSelector = sendFinished;
    d_->listeners.didFailSelector = sendFailed;
    d_->connection.timeOutSeconds = globals().defaultTimeOutSeconds.load();
    // The test and the copy of the default cache happen under one hold of settingsLock, so a
    // setter that takes the same lock cannot change the pointer between them.
    std::lock_guard lock(globals().settingsLock);
    if (globals().defaultCache) d_->cache.downloadCache = globals().defaultCache;
}

NKHTTPRequest::~NKHTTPRequest() {
    // Quietly: nobody is left to hear of a failure now. The body and the
    // download let go of their own files as the state goes.
    if (d_->run.statusTimer) d_->run.statusTimer->invalidate();
    // A request let go mid-flight takes its stream out of the count that
    // shows the activity indicator, as one that ends does.
    if (d_->connection.readStreamIsScheduled) streamScheduledCountChanged(-1);
    // The client is cleared before the stream is let go. If something else still holds the stream,
    // or it reports an event while closing, it must not call into a request that is being
    // destroyed.
    if (d_->connection.readStream) d_->connection.readStream->setClient(nullptr);
    d_->connection.readStream.reset();
}

Ref<NKHTTPRequest> NKHTTPRequest::requestWithURL(URL url) { return make<NKHTTPRequest>(std::move(url)); }

// The cache given here takes the place of the default one set by the constructor. A policy left at
// NKUseDefaultCachePolicy is resolved later, when runStartStep() asks the cache for its own
// default.
Ref<NKHTTPRequest> NKHTTPRequest::requestWithURLUsingCache(URL url, const Ref<NKCacheDelegate>& cache, int policy) {
    auto request = make<NKHTTPRequest>(std::move(url));
    request->setDownloadCache(cache);
    request->setCachePolicy(policy);
    return request;
}

// copy() relies on this to get an object of the right class. A subclass has to override it, as
// NKFormDataRequest does, or its copies would be plain NKHTTPRequest objects without its fields or
// its body step.
Ref<NKHTTPRequest> NKHTTPRequest::instantiate(URL url) const { return make<NKHTTPRequest>(std::move(url)); }

// The lock is held throughout, so the copy shows the settings of one moment even while the request
// runs on another thread. The new object needs no lock, because no other thread knows it yet. The
// outcome of a run (error, complete, cancelled) is not carried over, which is what makes the copy
// a fresh attempt.
Ref<NKHTTPRequest> NKHTTPRequest::copy() const {
    std::lock_guard lock(d_->run.lock);
    Ref<NKHTTPRequest> c = instantiate(d_->description.url);
    copySettingsInto(*c, false);
    return c;
}

// Settings are carried over one by one, so a new field in the state reaches copies only when a
// line is added here. Put it before the forHEAD return if a HEAD twin needs it too, after it
// otherwise. It takes no lock itself; copy() holds the source's lock around the call.
void NKHTTPRequest::copySettingsInto(NKHTTPRequest& c, bool forHEAD) const {
    // What a HEAD twin shares with its main request: how to reach the server.
    c.d_->description.requestHeaders = d_->description.requestHeaders;
    // The store's cookies as they were then stay behind: the copy asks the
    // store again when it builds its headers.
    size_t callerCookies = std::min(d_->description.callerCookieCount.value_or(d_->description.requestCookies.size()),
                                    d_->description.requestCookies.size());
    // Takes only the first callerCookies entries. With a callerCookieCount of 2 and 5 cookies in
    // the list, the first 2 are copied; with no count recorded, all 5 are. The min() above keeps
    // the end iterator inside the list if the count is larger than the list.
    c.d_->description.requestCookies.assign(d_->description.requestCookies.begin(),
                                            d_->description.requestCookies.begin() +
                                                static_cast<std::ptrdiff_t>(callerCookies));
    c.d_->description.useCookiePersistence = d_->description.useCookiePersistence;
    c.d_->credentials.useKeychainPersistence = d_->credentials.useKeychainPersistence;
    c.d_->credentials.useSessionPersistence = d_->credentials.useSessionPersistence;
    c.d_->response.allowCompressedResponse = d_->response.allowCompressedResponse;
    c.d_->credentials.username = d_->credentials.username;
    c.d_->credentials.password = d_->credentials.password;
    c.d_->credentials.domain = d_->credentials.domain;
    c.d_->credentials.proxyUsername = d_->credentials.proxyUsername;
    c.d_->credentials.proxyPassword = d_->credentials.proxyPassword;
    c.d_->credentials.proxyDomain = d_->credentials.proxyDomain;
    c.d_->credentials.proxyHost = d_->credentials.proxyHost;
    c.d_->credentials.proxyPort = d_->credentials.proxyPort;
    c.d_->credentials.proxyType = d_->credentials.proxyType;
    c.d_->credentials.systemProxy = d_->credentials.systemProxy;
    c.d_->credentials.shouldPresentAuthenticationDialog = d_->credentials.shouldPresentAuthenticationDialog;
    c.d_->credentials.shouldPresentProxyAuthenticationDialog = d_->credentials.shouldPresentProxyAuthenticationDialog;
    c.d_->connection.timeOutSeconds = d_->connection.timeOutSeconds;
    c.d_->connection.useHTTPVersionOne = d_->connection.useHTTPVersionOne;
    c.d_->credentials.validatesSecureCertificate = d_->credentials.validatesSecureCertificate;
    c.d_->credentials.clientCertificateIdentity = d_->credentials.clientCertificateIdentity;
    c.d_->credentials.clientCertificates = d_->credentials.clientCertificates;
    c.d_->credentials.PACurl = d_->credentials.PACurl;
    c.d_->credentials.shouldPresentCredentialsBeforeChallenge = d_->credentials.shouldPresentCredentialsBeforeChallenge;
    c.d_->connection.numberOfTimesToRetryOnTimeout = d_->connection.numberOfTimesToRetryOnTimeout;
    c.d_->connection.shouldResendOnConnectionLoss = d_->connection.shouldResendOnConnectionLoss;
    c.d_->connection.maxSendsWithoutReply = d_->connection.maxSendsWithoutReply;
    c.d_->response.maxResponseSize = d_->response.maxResponseSize;
    c.d_->connection.deadlineSeconds = d_->connection.deadlineSeconds;
    c.d_->connection.shouldUseRFC2616RedirectBehaviour = d_->connection.shouldUseRFC2616RedirectBehaviour;
    c.d_->connection.shouldAttemptPersistentConnection = d_->connection.shouldAttemptPersistentConnection;
    c.d_->connection.persistentConnectionTimeoutSeconds = d_->connection.persistentConnectionTimeoutSeconds;
    if (forHEAD) return;

    // A full copy also takes the body, the reply's destination and the listeners.
    c.d_->listeners.delegate = d_->listeners.delegate;
    c.d_->description.requestMethod = d_->description.requestMethod;
    // This copies the pointer, not the bytes: both requests share one buffer, so changing it in
    // place through one of them shows in the other.
    c.d_->body.postBody = d_->body.postBody;
    // The copy sends the body exactly as built, compressed or not.
    c.d_->body.shouldCompressRequestBody = d_->body.shouldCompressRequestBody;
    c.d_->body.compressedPostBody = d_->body.compressedPostBody;
    c.d_->body.shouldStreamPostDataFromDisk = d_->body.shouldStreamPostDataFromDisk;
    c.d_->body.postBodyFilePath = d_->body.postBodyFilePath;
    // A file the caller named is shared by its path. Only a temporary file this request made
    // itself is duplicated. This must follow the path assignment above, because the helper clears
    // the copy's path and fills it in again only on success.
    if (d_->body.didCreateTemporaryPostDataFile && !d_->body.postBodyFilePath.empty()) carryPostBodyFileInto(c);
    c.d_->response.downloadDestinationPath = d_->response.downloadDestinationPath;
    c.d_->response.temporaryFileDownloadPath = d_->response.temporaryFileDownloadPath;
    c.d_->progress.uploadProgressDelegate = d_->progress.uploadProgressDelegate;
    c.d_->progress.downloadProgressDelegate = d_->progress.downloadProgressDelegate;
    // The length is atomic and one atomic cannot be assigned from another, so its value is read
    // out first. It travels with haveBuiltPostBody: a copy marked as built must already know its
    // length.
    c.d_->body.postLength = d_->body.postLength.load();
    c.d_->body.haveBuiltPostBody = d_->body.haveBuiltPostBody;
    if (d_->body.shouldStreamPostDataFromDisk && d_->body.shouldCompressRequestBody) {
        // The compressed body file is this request's own and goes with it:
        // the copy compresses the body file again into one of its own.
        c.d_->body.haveBuiltPostBody = false;
        // Reset together with the flag, since the old value belongs to a compressed file the copy
        // does not get. Both resets have to come after the plain assignments above, which would
        // otherwise overwrite them.
        c.d_->body.postLength = 0;
    }
    c.d_->listeners.didStartSelector = d_->listeners.didStartSelector;
    c.d_->listeners.didFinishSelector = d_->listeners.didFinishSelector;
    c.d_->listeners.didFailSelector = d_->listeners.didFailSelector;
    c.d_->progress.shouldResetDownloadProgress = d_->progress.shouldResetDownloadProgress;
    c.d_->progress.shouldResetUploadProgress = d_->progress.shouldResetUploadProgress;
    c.d_->progress.showAccurateProgress = d_->progress.showAccurateProgress;
    c.d_->response.defaultResponseEncoding = d_->response.defaultResponseEncoding;
    c.d_->response.allowResumeForFileDownloads = d_->response.allowResumeForFileDownloads;
    c.d_->description.userInfo = d_->description.userInfo;
    c.d_->connection.shouldRedirect = d_->connection.shouldRedirect;
}

// Expects that this request made its body file and that the path is not empty; copySettingsInto()
// checks both. The copy's path is cleared first, so every way out on failure leaves it without a
// path instead of pointing at a file this request will delete.
void NKHTTPRequest::carryPostBodyFileInto(NKHTTPRequest& c) const {
    // This request removes its body file when it ends: the copy takes the
    // bytes into a file of its own. Should that fail, the copy has no body
    // and fails when it starts, as one made after this request ended does.
    c.d_->body.postBodyFilePath.clear();
    // The body may still be open for buffered writing. copy_file() reads what the file holds, so
    // bytes left in the stream's buffer would be missing from the copy.
    if (d_->body.postBodyWriteStream) std::fflush(d_->body.postBodyWriteStream);
    try {
        std::string carried = makeTemporaryFile();
        std::error_code failure;
        // overwrite_existing lets the bytes land in a file already present at that path, where
        // copy_file() would otherwise report an error. The overload with an error_code reports
        // file system errors through it instead of throwing, so the unfinished file can be removed
        // below.
        std::filesystem::copy_file(d_->body.postBodyFilePath, carried, std::filesystem::copy_options::overwrite_existing,
                                   failure);
        if (failure) {
            ::unlink(carried.c_str());
            zlog("NKHTTPRequest: could not copy the body file %s: %s", d_->body.postBodyFilePath.c_str(),
                 failure.message().c_str());
            return;
        }
        c.d_->body.postBodyFilePath = std::move(carried);
        // Set last, once the file is complete: from here on the copy owns the file and counts it
        // as its own temporary body file.
        c.d_->body.didCreateTemporaryPostDataFile = true;
    } catch (const std::exception& e) {
        zlog("NKHTTPRequest: no file for the copy's body: %s", e.what());
    }
}

// ---- Running

Thread& NKHTTPRequest::networkThread() {
    // Made and started by the first caller. Every request that goes through start() runs its steps
    // on this one thread's loop, so a step that blocks holds up all the others.
    static Ref<Thread>* thread = [] {
        auto* t = new Ref<Thread>(make<Thread>("NKHTTPRequest")); // runs until the process ends
        (*t)->start();
        return t;
    }();
    return **thread;
}

// The limit counts requests that have started and not yet finished, not threads. If six are added
// at once, two wait until markAsFinished() ends one of the first four. Requests run with
// startSynchronous() do not pass through here and are not counted.
Ref<OperationQueue> NKHTTPRequest::sharedQueue() {
    static Ref<OperationQueue>* queue = [] {
        auto* q = new Ref<OperationQueue>(make<OperationQueue>());
        (*q)->setMaxConcurrentOperationCount(4);
        (*q)->setName("NKHTTPRequest shared queue");
        return q;
    }();
    return *queue;
}

double NKHTTPRequest::defaultTimeOutSeconds() { return globals().defaultTimeOutSeconds.load(); }
void NKHTTPRequest::setDefaultTimeOutSeconds(double seconds) { globals().defaultTimeOutSeconds = seconds; }

void NKHTTPRequest::startAsynchronous() { sharedQueue()->addOperation(self<NKHTTPRequest>()); }

// Does no network work itself: it marks the operation as executing, hands main() to the network
// thread and returns. The operation stays executing until markAsFinished() is called. The captured
// reference keeps the request alive until the posted block has run.
void NKHTTPRequest::start() {
    d_->run.inProgress = true;
    setExecuting(true);
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    {
        std::lock_guard lock(d_->run.lock);
        // Written under the lock because cancel() may read it from any thread to learn where the
        // request lives, and set before main() is posted so the steps find their loop in place.
        d_->run.requestRunLoop = &networkThread().runLoop();
    }
    d_->run.requestRunLoop->perform([request] { request->main(); }, d_->description.runLoopMode);
}

void NKHTTPRequest::startSynchronous() {
    {
        std::lock_guard lock(d_->run.lock);
        // The private mode keeps work queued for the loop's other modes from running on the
        // calling thread while it waits. It is also how markAsFinished() recognises that it has to
        // stop this loop.
        d_->description.runLoopMode = std::string(NKHTTPRequestRunLoopMode);
        d_->run.requestRunLoop = &RunLoop::current();
    }
    d_->run.inProgress = true;
    setExecuting(true);
    if (!isCancelled() && !d_->run.complete) {
        // main() can settle the request at once, for instance when an error was set before the
        // start; the loop below then never turns. Otherwise each turn lasts until the loop is
        // stopped or does some work, and complete is tested again, so an early return from
        // runMode() does not end the wait.
        main();
        while (!d_->run.complete) RunLoop::current().runMode(d_->description.runLoopMode, 1e9);
    }
    // markAsFinished() already clears both on an ordinary end. Clearing them here also covers the
    // run that was skipped because the request was cancelled or complete beforehand.
    d_->run.inProgress = false;
    setExecuting(false);
}

void NKHTTPRequest::main() {
    // Declared before the lock on purpose. Locals are destroyed in reverse order, so the mutex is
    // released first and only then may the last reference go; the other way round, the lock could
    // be released after its request was destroyed.
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(d_->run.lock);
    // Nothing thrown by the start step may escape into the run loop that called it. It becomes an
    // ordinary failure of this request instead.
    try {
        runStartStep();
    } catch (const std::exception& e) {
        failWithException(typeid(e).name(), e.what());
    } catch (...) {
        failWithException("UnknownException", "An unknown exception was raised while starting the request");
    }
}

// Runs under the request's lock, taken by main(). The order matters: the body step can change the
// method and add headers, the method decides whether a cache is used, the cache can add
// conditional headers, and only then are the headers copied into the message.
void NKHTTPRequest::runStartStep() {
    // A request can fail before it starts, as a form does when given a path with no regular file.
    // Nothing is sent then; it is only marked complete and finished, so that an operation queue is
    // not left waiting for it.
    if (d_->run.error) {
        d_->run.complete = true;
        markAsFinished();
        return;
    }
    d_->run.complete = false;
    d_->response.didUseCachedResponse = false;
    if (d_->description.url.isEmpty()) {
        failWithError(sharedError(NKUnableToCreateRequestErrorType));
        return;
    }
    // Set for a HEAD twin, which asks on behalf of another request. The twin builds no body of its
    // own, and the main request's headers are built before the twin's.
    Ref<NKHTTPRequest> main = mainRequest();
    if (!main) buildPostBody();
    if (d_->run.error) return; // the body step failed
    // Only GET uses a cache. The test has to follow buildPostBody(), which turns a GET that has a
    // body into a POST.
    if (d_->description.requestMethod != "GET") d_->cache.downloadCache.reset();

    if (d_->description.url.scheme() != "http" && d_->description.url.scheme() != "https") {
        failWithError(sharedError(NKUnableToCreateRequestErrorType));
        return;
    }
    // The method goes into the message here, so it must be final by now; a change to requestMethod
    // after this line would not alter the message already made.
    d_->description.message =
        HTTPMessage::request(d_->description.requestMethod, d_->description.url,
                             d_->connection.useHTTPVersionOne ? HTTPVersion::V1_0 : HTTPVersion::V1_1);

    if (main) main->buildRequestHeaders();
    buildRequestHeaders();

    if (Ref<NKCacheDelegate> cache = downloadCache()) {
        // The resolved policy is stored in the request, so the tests below and any later reader
        // see the actual policy and not the "use default" marker.
        if (d_->cache.cachePolicy == NKUseDefaultCachePolicy) d_->cache.cachePolicy = cache->defaultCachePolicy();
        // A usable cached reply ends the start step without touching the network. If there is
        // none, the request carries on as an ordinary load.
        if (d_->cache.cachePolicy == NKOnlyLoadIfNotCachedCachePolicy && useDataFromCache()) return;
        if (d_->cache.cachePolicy == NKReloadIfDifferentCachePolicy) {
            // Makes the request conditional on the validators of the cached reply, so a server
            // whose content is unchanged can answer 304 without a body. Either header may be
            // absent from the cache; the other is still sent.
            if (auto cached = cache->cachedHeadersForRequest(*this)) {
                if (auto etag = cached->value("Etag")) addRequestHeader("If-None-Match", *etag);
                if (auto modified = cached->value("Last-Modified")) addRequestHeader("If-Modified-Since", *modified);
            }
        }
    }

    // Copies the collected headers into the message. Headers added to requestHeaders after this
    // loop are not picked up by it, which is why the cache's conditional headers are added above.
    for (const auto& [name, value] : d_->description.requestHeaders.fields())
        d_->description.message->setHeader(name, value);
    applyAuthorizationHeader();
    startRequest();
}

// The name arrives as typeid gives it and is demangled for reading: "St13runtime_error" becomes
// "std::runtime_error". A name that cannot be demangled, such as the plain "UnknownException" from
// main(), gives a non-zero status and is used as it stands.
void NKHTTPRequest::failWithException(const char* name, const std::string& reason) {
    // The message says what went wrong; the kind of exception, readable,
    // is the reason.
    std::string kind = name;
    int status = 0;
    // __cxa_demangle() returns memory from malloc(), or null when it fails, so the pointer is
    // released with free() and not with delete.
    if (std::unique_ptr<char, void (*)(void*)> readable{abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free};
        readable && status == 0)
        kind = readable.get();
    Dictionary info;
    info.set(Error::LocalizedDescriptionKey, reason);
    info.set(Error::LocalizedFailureReasonKey, kind);
    Error error(NetworkRequestErrorDomain, NKUnhandledExceptionError, std::move(info));
    error.setUnderlyingError(Error(NetworkRequestErrorDomain, NKUnhandledExceptionError, Dictionary{}));
    // Scheme, host and path only: a query may carry a token.
    const URL& url = d_->description.url;
    zlog("NKHTTPRequest: %s while running %s://%s%s: %s", kind.c_str(), url.scheme().c_str(), url.host().c_str(),
         url.path().c_str(), reason.c_str());
    failWithError(error);
}

// May be called from any thread. It only posts the work and returns, so the request can still be
// running when this comes back; the cancel takes effect when the loop reaches it.
void NKHTTPRequest::cancel() {
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    RunLoop* loop;
    std::string mode;
    {
        std::lock_guard lock(d_->run.lock);
        // Before the start there is no loop yet, so the network thread's is assumed. If the
        // request then starts synchronously on another thread, cancelOnRequestThread() notices and
        // passes the cancel on.
        loop = d_->run.requestRunLoop ? d_->run.requestRunLoop : &networkThread().runLoop();
        // The block has to be posted in the request's own mode: a thread inside startSynchronous()
        // runs its loop only in the private mode and would not reach work queued for another one
        // until the request had ended.
        mode = d_->description.runLoopMode;
    }
    loop->perform([request] { request->cancelOnRequestThread(); }, mode);
}

void NKHTTPRequest::cancelOnRequestThread() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(d_->run.lock);
    // A second cancel, or one that arrives after the end, does nothing, so a finished request does
    // not get a cancellation error on top of its result.
    if (isCancelled() || d_->run.complete) return;
    if (d_->run.requestRunLoop && d_->run.requestRunLoop != &RunLoop::current()) {
        // Sent before the request started on another thread's loop: its
        // stream and its run live there, so the cancel follows it.
        d_->run.requestRunLoop->perform([keepAlive] { keepAlive->cancelOnRequestThread(); },
                                        d_->description.runLoopMode);
        return;
    }
    try {
        failWithError(sharedError(NKRequestCancelledErrorType));
        d_->run.complete = true;
        cancelLoad();
    } catch (const std::exception& e) {
        zlog("NKHTTPRequest: cancelling threw: %s", e.what());
    }
    // Outside the try block, so a cancel that threw half way still counts as cancelled and the
    // check at the top ignores a repeated one.
    d_->run.cancelled = true;
    Operation::cancel();
}

void NKHTTPRequest::markAsFinished() {
    // finish() can lead an operation queue to drop its reference, possibly the last one, while the
    // lines after it still read this object's state.
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    d_->run.inProgress = false;
    setStatusTimer(nullptr);
    setExecuting(false);
    d_->run.markedFinished = true;
    finish();
    // Ends a synchronous run of this loop; the network thread's loop needs no stop.
    if (d_->description.runLoopMode == NKHTTPRequestRunLoopMode &&
        RunLoop::current().currentMode() == d_->description.runLoopMode)
        RunLoop::current().stop();
}

// ---- Locked accessors

Ref<NKHTTPRequestDelegate> NKHTTPRequest::delegate() const {
    std::lock_guard lock(d_->run.lock);
    return d_->listeners.delegate.lock();
}

void NKHTTPRequest::setDelegate(Weak<NKHTTPRequestDelegate> delegate) {
    std::lock_guard lock(d_->run.lock);
    d_->listeners.delegate = std::move(delegate);
}

Ref<Object> NKHTTPRequest::queue() const {
    std::lock_guard lock(d_->run.lock);
    return d_->listeners.queue;
}

void NKHTTPRequest::setQueue(Ref<Object> queue) {
    std::lock_guard lock(d_->run.lock);
    d_->listeners.queue = std::move(queue);
}

Ref<NKProgressDelegate> NKHTTPRequest::uploadProgressDelegate() const {
    std::lock_guard lock(d_->run.lock);
    return d_->progress.uploadProgressDelegate.lock();
}

void NKHTTPRequest::setUploadProgressDelegate(Weak<NKProgressDelegate> delegate) {
    std::lock_guard lock(d_->run.lock);
    d_->progress.uploadProgressDelegate = std::move(delegate);
}

Ref<NKProgressDelegate> NKHTTPRequest::downloadProgressDelegate() const {
    std::lock_guard lock(d_->run.lock);
    return d_->progress.downloadProgressDelegate.lock();
}

void NKHTTPRequest::setDownloadProgressDelegate(Weak<NKProgressDelegate> delegate) {
    std::lock_guard lock(d_->run.lock);
    d_->progress.downloadProgressDelegate = std::move(delegate);
}

// Returns a copy made under the lock, so the caller can keep reading it while the request's thread
// replaces the headers, for example on a redirect.
std::optional<HTTPHeaders> NKHTTPRequest::responseHeaders() const {
    std::lock_guard lock(d_->run.lock);
    return d_->response.responseHeaders;
}

std::vector<HTTPCookie> NKHTTPRequest::responseCookies() const {
    std::lock_guard lock(d_->run.lock);
    return d_->response.responseCookies;
}

std::string NKHTTPRequest::responseStatusMessage() const {
    std::lock_guard lock(d_->run.lock);
    return d_->response.responseStatusMessage;
}

// Returns a reference, unlike the accessors around it, and takes no lock. It is valid only while
// the request keeps that buffer, so read it from the callbacks or after completion. Without a body
// it refers to a shared empty object that lasts until the process ends.
const Data& NKHTTPRequest::rawResponseData() const {
    static const Data empty;
    return d_->response.rawResponseData ? *d_->response.rawResponseData : empty;
}

// A copy taken under the lock; empty as long as no failure has been recorded. A cancelled request
// shows code 4 here, as cancelling goes through the same failure path.
std::optional<Error> NKHTTPRequest::error() const {
    std::lock_guard lock(d_->run.lock);
    return d_->run.error;
}

} // namespace zd
