// Creation, copying and the lifecycle of a request: start, the start step,
// cancel and the end of every run.
#include "net/NKHTTPRequest.h"

#include "net/detail/RequestGlobals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPStream.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

namespace zd {

namespace detail {

RequestGlobals& globals() {
    static auto* state = new RequestGlobals; // used until the process ends
    return *state;
}

Error requestError(int code, std::string description) {
    return Error::withDescription(NetworkRequestErrorDomain, code, std::move(description));
}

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

NKHTTPRequest::NKHTTPRequest(URL url)
    : url_(std::move(url)), didStartSelector_(sendStarted), didReceiveResponseHeadersSelector_(sendHeaders),
      didFinishSelector_(sendFinished), didFailSelector_(sendFailed),
      timeOutSeconds_(globals().defaultTimeOutSeconds.load()) {
    std::lock_guard lock(globals().settingsLock);
    if (globals().defaultCache) downloadCache_ = globals().defaultCache;
}

NKHTTPRequest::~NKHTTPRequest() {
    // Quietly: nobody is left to hear of a failure now.
    if (statusTimer_) statusTimer_->invalidate();
    if (readStream_) readStream_->setClient(nullptr);
    readStream_.reset();
    if (postBodyWriteStream_) std::fclose(postBodyWriteStream_);
    if (fileDownloadOutputStream_) std::fclose(fileDownloadOutputStream_);
    if (!temporaryFileDownloadPath_.empty() && !allowResumeForFileDownloads_)
        ::unlink(temporaryFileDownloadPath_.c_str());
    if (didCreateTemporaryPostDataFile_ && !postBodyFilePath_.empty()) ::unlink(postBodyFilePath_.c_str());
    if (!compressedPostBodyFilePath_.empty()) ::unlink(compressedPostBodyFilePath_.c_str());
}

Ref<NKHTTPRequest> NKHTTPRequest::requestWithURL(URL url) { return make<NKHTTPRequest>(std::move(url)); }

Ref<NKHTTPRequest> NKHTTPRequest::requestWithURLUsingCache(URL url, const Ref<NKCacheDelegate>& cache, int policy) {
    auto request = make<NKHTTPRequest>(std::move(url));
    request->setDownloadCache(cache);
    request->setCachePolicy(policy);
    return request;
}

Ref<NKHTTPRequest> NKHTTPRequest::instantiate(URL url) const { return make<NKHTTPRequest>(std::move(url)); }

Ref<NKHTTPRequest> NKHTTPRequest::copy() const {
    std::lock_guard lock(cancelledLock_);
    Ref<NKHTTPRequest> c = instantiate(url_);
    copySettingsInto(*c, false);
    return c;
}

void NKHTTPRequest::copySettingsInto(NKHTTPRequest& c, bool forHEAD) const {
    // What a HEAD twin shares with its main request: how to reach the server.
    c.requestHeaders_ = requestHeaders_;
    // The store's cookies as they were then stay behind: the copy asks the
    // store again when it builds its headers.
    size_t callerCookies = std::min(callerCookieCount_.value_or(requestCookies_.size()), requestCookies_.size());
    c.requestCookies_.assign(requestCookies_.begin(), requestCookies_.begin() + static_cast<std::ptrdiff_t>(callerCookies));
    c.useCookiePersistence_ = useCookiePersistence_;
    c.useKeychainPersistence_ = useKeychainPersistence_;
    c.useSessionPersistence_ = useSessionPersistence_;
    c.allowCompressedResponse_ = allowCompressedResponse_;
    c.username_ = username_;
    c.password_ = password_;
    c.domain_ = domain_;
    c.proxyUsername_ = proxyUsername_;
    c.proxyPassword_ = proxyPassword_;
    c.proxyDomain_ = proxyDomain_;
    c.proxyHost_ = proxyHost_;
    c.proxyPort_ = proxyPort_;
    c.proxyType_ = proxyType_;
    c.shouldPresentAuthenticationDialog_ = shouldPresentAuthenticationDialog_;
    c.shouldPresentProxyAuthenticationDialog_ = shouldPresentProxyAuthenticationDialog_;
    c.timeOutSeconds_ = timeOutSeconds_;
    c.useHTTPVersionOne_ = useHTTPVersionOne_;
    c.validatesSecureCertificate_ = validatesSecureCertificate_;
    c.clientCertificateIdentity_ = clientCertificateIdentity_;
    c.clientCertificates_ = clientCertificates_;
    c.PACurl_ = PACurl_;
    c.shouldPresentCredentialsBeforeChallenge_ = shouldPresentCredentialsBeforeChallenge_;
    c.numberOfTimesToRetryOnTimeout_ = numberOfTimesToRetryOnTimeout_;
    c.shouldUseRFC2616RedirectBehaviour_ = shouldUseRFC2616RedirectBehaviour_;
    c.shouldAttemptPersistentConnection_ = shouldAttemptPersistentConnection_;
    c.persistentConnectionTimeoutSeconds_ = persistentConnectionTimeoutSeconds_;
    if (forHEAD) return;

    // A full copy also takes the body, the reply's destination and the listeners.
    c.delegate_ = delegate_;
    c.requestMethod_ = requestMethod_;
    c.postBody_ = postBody_;
    // The copy sends the body exactly as built, compressed or not.
    c.shouldCompressRequestBody_ = shouldCompressRequestBody_;
    c.compressedPostBody_ = compressedPostBody_;
    c.shouldStreamPostDataFromDisk_ = shouldStreamPostDataFromDisk_;
    c.postBodyFilePath_ = postBodyFilePath_;
    c.downloadDestinationPath_ = downloadDestinationPath_;
    c.temporaryFileDownloadPath_ = temporaryFileDownloadPath_;
    c.uploadProgressDelegate_ = uploadProgressDelegate_;
    c.downloadProgressDelegate_ = downloadProgressDelegate_;
    c.postLength_ = postLength_.load();
    c.haveBuiltPostBody_ = haveBuiltPostBody_;
    if (shouldStreamPostDataFromDisk_ && shouldCompressRequestBody_) {
        // The compressed body file is this request's own and goes with it:
        // the copy compresses the body file again into one of its own.
        c.haveBuiltPostBody_ = false;
        c.postLength_ = 0;
    }
    c.didStartSelector_ = didStartSelector_;
    c.didFinishSelector_ = didFinishSelector_;
    c.didFailSelector_ = didFailSelector_;
    c.shouldResetDownloadProgress_ = shouldResetDownloadProgress_;
    c.shouldResetUploadProgress_ = shouldResetUploadProgress_;
    c.showAccurateProgress_ = showAccurateProgress_;
    c.defaultResponseEncoding_ = defaultResponseEncoding_;
    c.allowResumeForFileDownloads_ = allowResumeForFileDownloads_;
    c.userInfo_ = userInfo_;
    c.shouldRedirect_ = shouldRedirect_;
}

// ---- Running

Thread& NKHTTPRequest::networkThread() {
    static Ref<Thread>* thread = [] {
        auto* t = new Ref<Thread>(make<Thread>("NKHTTPRequest")); // runs until the process ends
        (*t)->start();
        return t;
    }();
    return **thread;
}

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

void NKHTTPRequest::start() {
    inProgress_ = true;
    setExecuting(true);
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    {
        std::lock_guard lock(cancelledLock_);
        requestRunLoop_ = &networkThread().runLoop();
    }
    requestRunLoop_->perform([request] { request->main(); }, runLoopMode_);
}

void NKHTTPRequest::startSynchronous() {
    {
        std::lock_guard lock(cancelledLock_);
        runLoopMode_ = std::string(NKHTTPRequestRunLoopMode);
        requestRunLoop_ = &RunLoop::current();
    }
    inProgress_ = true;
    setExecuting(true);
    if (!isCancelled() && !complete_) {
        main();
        while (!complete_) RunLoop::current().runMode(runLoopMode_, 1e9);
    }
    inProgress_ = false;
    setExecuting(false);
}

void NKHTTPRequest::main() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(cancelledLock_);
    try {
        runStartStep();
    } catch (const std::exception& e) {
        failWithException(typeid(e).name(), e.what());
    } catch (...) {
        failWithException("UnknownException", "An unknown exception was raised while starting the request");
    }
}

void NKHTTPRequest::runStartStep() {
    if (error_) {
        complete_ = true;
        markAsFinished();
        return;
    }
    complete_ = false;
    didUseCachedResponse_ = false;
    if (url_.isEmpty()) {
        failWithError(sharedError(NKUnableToCreateRequestErrorType));
        return;
    }
    Ref<NKHTTPRequest> main = mainRequest();
    if (!main) buildPostBody();
    if (error_) return; // the body step failed
    if (requestMethod_ != "GET") downloadCache_.reset();

    if (url_.scheme() != "http" && url_.scheme() != "https") {
        failWithError(sharedError(NKUnableToCreateRequestErrorType));
        return;
    }
    request_ = HTTPMessage::request(requestMethod_, url_, useHTTPVersionOne_ ? HTTPVersion::V1_0 : HTTPVersion::V1_1);

    if (main) main->buildRequestHeaders();
    buildRequestHeaders();

    if (Ref<NKCacheDelegate> cache = downloadCache()) {
        if (cachePolicy_ == NKUseDefaultCachePolicy) cachePolicy_ = cache->defaultCachePolicy();
        if (cachePolicy_ == NKOnlyLoadIfNotCachedCachePolicy && useDataFromCache()) return;
        if (cachePolicy_ == NKReloadIfDifferentCachePolicy) {
            if (auto cached = cache->cachedHeadersForRequest(*this)) {
                if (auto etag = cached->value("Etag")) addRequestHeader("If-None-Match", *etag);
                if (auto modified = cached->value("Last-Modified")) addRequestHeader("If-Modified-Since", *modified);
            }
        }
    }

    applyAuthorizationHeader();
    for (const auto& [name, value] : requestHeaders_.fields()) request_->setHeader(name, value);
    startRequest();
}

void NKHTTPRequest::failWithException(const char* name, const std::string& reason) {
    Dictionary info;
    info.set(Error::LocalizedDescriptionKey, name);
    info.set(Error::LocalizedFailureReasonKey, reason);
    Error error(NetworkRequestErrorDomain, NKUnhandledExceptionError, std::move(info));
    error.setUnderlyingError(Error(NetworkRequestErrorDomain, NKUnhandledExceptionError, Dictionary{}));
    zlog("NKHTTPRequest: %s while running %s: %s", name, url_.wireString().c_str(), reason.c_str());
    failWithError(error);
}

void NKHTTPRequest::cancel() {
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    RunLoop* loop;
    std::string mode;
    {
        std::lock_guard lock(cancelledLock_);
        loop = requestRunLoop_ ? requestRunLoop_ : &networkThread().runLoop();
        mode = runLoopMode_;
    }
    loop->perform([request] { request->cancelOnRequestThread(); }, mode);
}

void NKHTTPRequest::cancelOnRequestThread() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(cancelledLock_);
    if (isCancelled() || complete_) return;
    if (requestRunLoop_ && requestRunLoop_ != &RunLoop::current()) {
        // Sent before the request started on another thread's loop: its
        // stream and its run live there, so the cancel follows it.
        requestRunLoop_->perform([keepAlive] { keepAlive->cancelOnRequestThread(); }, runLoopMode_);
        return;
    }
    try {
        failWithError(sharedError(NKRequestCancelledErrorType));
        complete_ = true;
        cancelLoad();
    } catch (const std::exception& e) {
        zlog("NKHTTPRequest: cancelling threw: %s", e.what());
    }
    cancelled_ = true;
    Operation::cancel();
}

void NKHTTPRequest::markAsFinished() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    inProgress_ = false;
    setStatusTimer(nullptr);
    setExecuting(false);
    markedFinished_ = true;
    finish();
    // Ends a synchronous run of this loop; the network thread's loop needs no stop.
    if (runLoopMode_ == NKHTTPRequestRunLoopMode && RunLoop::current().currentMode() == runLoopMode_)
        RunLoop::current().stop();
}

// ---- Locked accessors

Ref<NKHTTPRequestDelegate> NKHTTPRequest::delegate() const {
    std::lock_guard lock(cancelledLock_);
    return delegate_.lock();
}

void NKHTTPRequest::setDelegate(Weak<NKHTTPRequestDelegate> delegate) {
    std::lock_guard lock(cancelledLock_);
    delegate_ = std::move(delegate);
}

Ref<Object> NKHTTPRequest::queue() const {
    std::lock_guard lock(cancelledLock_);
    return queue_;
}

void NKHTTPRequest::setQueue(Ref<Object> queue) {
    std::lock_guard lock(cancelledLock_);
    queue_ = std::move(queue);
}

Ref<NKProgressDelegate> NKHTTPRequest::uploadProgressDelegate() const {
    std::lock_guard lock(cancelledLock_);
    return uploadProgressDelegate_.lock();
}

void NKHTTPRequest::setUploadProgressDelegate(Weak<NKProgressDelegate> delegate) {
    std::lock_guard lock(cancelledLock_);
    uploadProgressDelegate_ = std::move(delegate);
}

Ref<NKProgressDelegate> NKHTTPRequest::downloadProgressDelegate() const {
    std::lock_guard lock(cancelledLock_);
    return downloadProgressDelegate_.lock();
}

void NKHTTPRequest::setDownloadProgressDelegate(Weak<NKProgressDelegate> delegate) {
    std::lock_guard lock(cancelledLock_);
    downloadProgressDelegate_ = std::move(delegate);
}

std::optional<HTTPHeaders> NKHTTPRequest::responseHeaders() const {
    std::lock_guard lock(cancelledLock_);
    return responseHeaders_;
}

std::vector<HTTPCookie> NKHTTPRequest::responseCookies() const {
    std::lock_guard lock(cancelledLock_);
    return responseCookies_;
}

std::string NKHTTPRequest::responseStatusMessage() const {
    std::lock_guard lock(cancelledLock_);
    return responseStatusMessage_;
}

const Data& NKHTTPRequest::rawResponseData() const {
    static const Data empty;
    return rawResponseData_ ? *rawResponseData_ : empty;
}

std::optional<Error> NKHTTPRequest::error() const {
    std::lock_guard lock(cancelledLock_);
    return error_;
}

} // namespace zd
