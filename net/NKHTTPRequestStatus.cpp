// The watchdog and reporting side of a request: the status timer with its
// time-outs and retries, redirects, the HEAD twin, progress arithmetic and
// the delivery of every report on the main thread.
#include "net/NKHTTPRequest.h"

#include "net/detail/RequestGlobals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPStream.h"

namespace zd {

using namespace detail;

namespace {

// Runs fn on the main thread: at once when already there, else queued.
void onMainThread(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
    } else {
        performOnMainThread(std::move(fn));
    }
}

} // namespace

// ---- The status timer

void NKHTTPRequest::setStatusTimer(Ref<Timer> timer) {
    Ref<NKHTTPRequest> keepAlive = weakSelf<NKHTTPRequest>().lock();
    if (statusTimer_ && statusTimer_ != timer) statusTimer_->invalidate();
    statusTimer_ = std::move(timer);
}

void NKHTTPRequest::updateStatus() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    checkRequestStatus();
    std::lock_guard lock(cancelledLock_);
    if (!inProgress_) setStatusTimer(nullptr);
}

bool NKHTTPRequest::shouldTimeOut() const {
    if (!readStream_ || !readStreamIsScheduled_ || !lastActivityTime_ || timeOutSeconds_ <= 0) return false;
    double idle = std::chrono::duration<double>(Clock::now() - *lastActivityTime_).count();
    if (idle <= timeOutSeconds_) return false;
    if (postLength_ == 0 || (uploadBufferSize_ > 0 && totalBytesSent_ > uploadBufferSize_)) return true;
    // The first buffer-full of a body may still be on its way.
    return idle > 1.5 * timeOutSeconds_;
}

void NKHTTPRequest::checkRequestStatus() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(cancelledLock_);
    if (isCancelled() || complete_) return;
    try {
        performThrottling();
        if (shouldTimeOut()) {
            if (retryCount_ < numberOfTimesToRetryOnTimeout_) {
                updatePartialDownloadSize();
                if (partialDownloadSize_ > 0)
                    request_->setHeader("Range", format("bytes=%llu-", static_cast<unsigned long long>(partialDownloadSize_)));
                ++retryCount_;
                unscheduleReadStream();
                startRequest();
                return;
            }
            failWithError(sharedError(NKRequestTimedOutErrorType));
            cancelLoad();
            complete_ = true;
            return;
        }
        if (readStream_) {
            if (postLength_ > 0) {
                lastBytesSent_ = totalBytesSent_;
                totalBytesSent_ = readStream_->bodyBytesWritten();
                if (totalBytesSent_ > lastBytesSent_) lastActivityTime_ = Clock::now();
            }
            updateProgressIndicators();
        }
    } catch (const std::exception& e) {
        failWithException(typeid(e).name(), e.what());
    }
}

// ---- Redirects

void NKHTTPRequest::performRedirect() {
    {
        std::lock_guard lock(cancelledLock_);
        complete_ = true;
        needsRedirect_ = false;
        ++redirectCount_;
        if (redirectCount_ > 5) {
            failWithError(sharedError(NKTooMuchRedirectionErrorType));
            complete_ = true;
            return;
        }
        if (insecureRedirectWithBody_) {
            failWithError(requestError(NKInternalErrorWhileBuildingRequestType,
                                       format("Refused to send the request body to %s: the redirect leaves https",
                                              url_.wireString().c_str())));
            return;
        }
    }
    main();
}

void NKHTTPRequest::attemptToApplyCredentialsAndResume() {
    std::lock_guard lock(cancelledLock_);
    if (error_ || isCancelled()) return;
    // Credentials from the request, the session, the delegate or the login
    // dialog are found here once the authentication layer joins; without
    // any, a challenge ends the request.
    cancelLoad();
    failWithError(sharedError(NKAuthenticationErrorType));
}

// ---- The HEAD twin

Ref<NKHTTPRequest> NKHTTPRequest::HEADRequest() const {
    std::lock_guard lock(cancelledLock_);
    Ref<NKHTTPRequest> twin = instantiate(url_);
    twin->mainRequest_ = std::const_pointer_cast<NKHTTPRequest>(self<NKHTTPRequest>());
    twin->requestMethod_ = "HEAD";
    copySettingsInto(*twin, true);
    return twin;
}

// ---- Progress

void NKHTTPRequest::updateProgressIndicators() {
    if (isHEADTwin()) return;
    if (!showAccurateProgress_ && (!complete_ || updatedProgress_)) return;
    updateUploadProgress();
    updateDownloadProgress();
}

void NKHTTPRequest::updateUploadProgress() {
    if (isCancelled() || totalBytesSent_ == 0) return;
    std::uint64_t sent = totalBytesSent_;
    std::uint64_t length = postLength_;
    if (uploadBufferSize_ == 0 && sent != length) {
        // The first count short of the whole body is the transport's buffer
        // filling, not bytes on the wire.
        uploadBufferSize_ = sent;
        incrementUploadSizeBy(-static_cast<std::int64_t>(uploadBufferSize_));
    }
    std::int64_t amount = 0;
    if (showAccurateProgress_) {
        if (sent == length || lastBytesSent_ > 0) amount = static_cast<std::int64_t>(sent - lastBytesSent_);
    } else {
        amount = 1;
        updatedProgress_ = true;
    }
    if (amount == 0) return;
    sendProgress(&NKProgressDelegate::requestDidSendBytes, true, amount);
    updateProgressIndicator(uploadProgressDelegate_, sent - uploadBufferSize_, length - uploadBufferSize_);
}

void NKHTTPRequest::updateDownloadProgress() {
    if (!responseHeaders_ || needsRedirect_ || (contentLength_ == 0 && !complete_)) return;
    std::uint64_t soFar = totalBytesRead_ + partialDownloadSize_;
    std::int64_t amount;
    if (showAccurateProgress_ && contentLength_ > 0) {
        amount = static_cast<std::int64_t>(soFar - lastBytesRead_);
        if (amount == 0) return;
    } else {
        amount = 1;
        updatedProgress_ = true;
    }
    sendProgress(&NKProgressDelegate::requestDidReceiveBytes, false, amount);
    updateProgressIndicator(downloadProgressDelegate_, soFar, contentLength_ + partialDownloadSize_);
    lastBytesRead_ = soFar;
}

void NKHTTPRequest::incrementUploadSizeBy(std::int64_t bytes) {
    sendProgress(&NKProgressDelegate::requestIncrementUploadSizeBy, true, bytes);
}

void NKHTTPRequest::incrementDownloadSizeBy(std::int64_t bytes) {
    sendProgress(&NKProgressDelegate::requestIncrementDownloadSizeBy, false, bytes);
}

void NKHTTPRequest::removeUploadProgressSoFar() {
    sendProgress(&NKProgressDelegate::requestDidSendBytes, true, -static_cast<std::int64_t>(totalBytesSent_.load()));
    updateProgressIndicator(uploadProgressDelegate_, 0, postLength_);
}

void NKHTTPRequest::sendProgress(void (NKProgressDelegate::*method)(NKHTTPRequest&, std::int64_t), bool upload,
                                 std::int64_t amount) {
    {
        // Nobody to tell: nothing to queue.
        std::lock_guard lock(cancelledLock_);
        if (!queue_ && (upload ? uploadProgressDelegate_ : downloadProgressDelegate_).expired()) return;
    }
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    onMainThread([request, method, upload, amount] {
        // The targets are read now: one cleared meanwhile hears nothing.
        if (auto queue = std::dynamic_pointer_cast<NKProgressDelegate>(request->queue()))
            (queue.get()->*method)(*request, amount);
        Ref<NKProgressDelegate> indicator =
            upload ? request->uploadProgressDelegate() : request->downloadProgressDelegate();
        if (indicator) (indicator.get()->*method)(*request, amount);
    });
}

void NKHTTPRequest::updateProgressIndicator(const Weak<NKProgressDelegate>& indicator, std::uint64_t progress,
                                            std::uint64_t total) {
    if (indicator.expired()) return;
    // Nothing to divide by means nothing left to wait for.
    float fraction = total == 0 ? 1.0f : static_cast<float>(static_cast<double>(progress) / static_cast<double>(total));
    std::lock_guard lock(globals().progressLock);
    onMainThread([indicator, fraction] {
        if (Ref<NKProgressDelegate> target = indicator.lock()) target->setProgress(fraction);
    });
}

// ---- Reports

void NKHTTPRequest::callSelectorOnMainThread(Selector NKHTTPRequest::*selector,
                                             void (NKHTTPRequestDelegate::*queueMethod)(NKHTTPRequest&)) {
    {
        // Nobody to tell: nothing to queue. A delegate set after the event
        // does not hear of it.
        std::lock_guard lock(cancelledLock_);
        if (!queue_ && (delegate_.expired() || !((*this).*selector))) return;
    }
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    onMainThread([request, selector, queueMethod] {
        Selector call;
        Ref<NKHTTPRequestDelegate> delegate;
        Ref<Object> queue;
        {
            std::lock_guard lock(request->cancelledLock_);
            call = (*request).*selector;
            delegate = request->delegate_.lock();
            queue = request->queue_;
        }
        if (call && delegate) call(*delegate, *request);
        if (auto target = std::dynamic_pointer_cast<NKHTTPRequestDelegate>(queue)) (target.get()->*queueMethod)(*request);
    });
}

void NKHTTPRequest::requestStarted() {
    if (error_ || isHEADTwin()) return;
    callSelectorOnMainThread(&NKHTTPRequest::didStartSelector_, &NKHTTPRequestDelegate::requestStarted);
}

void NKHTTPRequest::requestReceivedResponseHeaders() {
    if (error_ || isHEADTwin()) return;
    callSelectorOnMainThread(&NKHTTPRequest::didReceiveResponseHeadersSelector_,
                             &NKHTTPRequestDelegate::requestReceivedResponseHeaders);
}

void NKHTTPRequest::requestFinished() {
    if (error_ || isHEADTwin()) return;
    callSelectorOnMainThread(&NKHTTPRequest::didFinishSelector_, &NKHTTPRequestDelegate::requestFinished);
}

void NKHTTPRequest::reportFailure() {
    callSelectorOnMainThread(&NKHTTPRequest::didFailSelector_, &NKHTTPRequestDelegate::requestFailed);
}

// ---- The network-activity indicator

void NKHTTPRequest::setNetworkActivityIndicatorHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(globals().settingsLock);
    globals().activityIndicatorHandler = std::move(handler);
}

void NKHTTPRequest::setShouldUpdateNetworkActivityIndicator(bool update) {
    std::lock_guard lock(globals().pool.lock);
    globals().pool.updateActivityIndicator = update;
}

bool NKHTTPRequest::isNetworkInUse() {
    std::lock_guard lock(globals().pool.lock);
    return globals().pool.scheduledStreams > 0;
}

} // namespace zd
