// The watchdog and reporting side of a request: the status timer with its
// time-outs and retries, redirects, the HEAD twin, progress arithmetic and
// the delivery of every report on the main thread.
#include "net/NKHTTPRequest.h"
#include "net/NKIdleClock.h"

#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPStream.h"

namespace zd {

using namespace detail;

namespace {

// Runs fn on the main thread: at once when already there, else queued.
void onMainThread(std::function<void()> fn) {
    // On the main thread fn has finished by the time this returns; from another thread the caller
    // continues and fn runs later.
    if (isMainThread()) {
        fn();
    } else {
        // The queued function may run after the caller has returned, so what it captures must own
        // its data or hold it weakly, never refer to the caller's locals.
        performOnMainThread(std::move(fn));
    }
}

} // namespace

// ---- The status timer

void NKHTTPRequest::setStatusTimer(Ref<Timer> timer) {
    // Keeps the request alive through the method in case the old timer holds the last reference to
    // it. Locking the weak pointer may give null, which does no harm here.
    Ref<NKHTTPRequest> keepAlive = weakSelf<NKHTTPRequest>().lock();
    // The comparison keeps a timer that is set a second time from being invalidated. Passing null
    // stops the current one.
    if (d_->run.statusTimer && d_->run.statusTimer != timer) d_->run.statusTimer->invalidate();
    d_->run.statusTimer = std::move(timer);
}

// Checks first and removes the timer afterwards, so that when loading ends during the check the
// timer goes in the same pass.
void NKHTTPRequest::updateStatus() {
    // The check may fail the request and lead its owner to release it, and the lines after the
    // check still need the state.
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    checkRequestStatus();
    std::lock_guard lock(d_->run.lock);
    if (!d_->run.inProgress) setStatusTimer(nullptr);
}

// Measures from the first attempt, so steady traffic does not postpone it. With a limit of 30
// seconds, 30 exactly is still in time and 30.1 is not.
bool NKHTTPRequest::passedDeadline() const {
    const RequestConnection& c = d_->connection;
    return c.deadlineSeconds > 0 && c.firstAttemptTime &&
           std::chrono::duration<double>(Clock::now() - *c.firstAttemptTime).count() > c.deadlineSeconds;
}

bool NKHTTPRequest::shouldTimeOut() const {
    // Without a scheduled stream, a recorded activity and a positive limit there is nothing to
    // measure. The activity test also protects the dereference below.
    if (!d_->connection.readStream || !d_->connection.readStreamIsScheduled || !d_->connection.lastActivityTime ||
        d_->connection.timeOutSeconds <= 0)
        return false;
    // Must use the same clock that stamps lastActivityTime in checkRequestStatus, or the
    // difference would mean nothing.
    double idle = std::chrono::duration<double>(NKIdleClock::now() - *d_->connection.lastActivityTime).count();
    if (idle <= d_->connection.timeOutSeconds) return false;
    // With a limit of 10 and no body, 12 idle seconds are a time-out. An upload that has sent no
    // more than its first buffer gets until 15.
    if (d_->body.postLength == 0 ||
        (d_->progress.uploadBufferSize > 0 && d_->progress.totalBytesSent > d_->progress.uploadBufferSize))
        return true;
    // The first buffer-full of a body may still be on its way.
    return idle > 1.5 * d_->connection.timeOutSeconds;
}

void NKHTTPRequest::checkRequestStatus() {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    std::lock_guard lock(d_->run.lock);
    // A request that has ended is left alone, so a late tick cannot fail it a second time.
    if (isCancelled() || d_->run.complete) return;
    try {
        performThrottling();
        // Tested before the idle limit because passing the deadline is final, while an idle
        // time-out may still lead to a retry.
        if (passedDeadline()) {
            failWithError(sharedError(NKRequestTimedOutErrorType));
            cancelLoad();
            d_->run.complete = true;
            return;
        }
        if (shouldTimeOut()) {
            // Bytes already handed to a streaming consumer cannot be taken back.
            bool streamed = d_->listeners.didReceiveDataSelector && d_->progress.totalBytesRead > 0;
            // The sends of the stream being given up are added first, because sendsLeft() in the
            // next condition has to take them into account.
            d_->connection.sendsWithoutReply += d_->connection.readStream->timesSent();
            if (d_->connection.shouldResendOnConnectionLoss && d_->connection.sendsLeft() > 0 && !streamed &&
                d_->connection.retryCount < d_->connection.numberOfTimesToRetryOnTimeout) {
                // Refreshes the count of bytes already saved. With 1000 of them the header becomes
                // bytes=1000-, which starts at the next byte because offsets count from zero.
                updatePartialDownloadSize();
                if (d_->response.partialDownloadSize > 0)
                    d_->description.message->setHeader(
                        "Range",
                        format("bytes=%llu-", static_cast<unsigned long long>(d_->response.partialDownloadSize)));
                ++d_->connection.retryCount;
                // The old stream is taken off its schedule before startRequest() begins the next
                // attempt.
                unscheduleReadStream();
                startRequest();
                // Leaves without marking the request complete, so later ticks go on watching the
                // new attempt.
                return;
            }
            failWithError(sharedError(NKRequestTimedOutErrorType));
            cancelLoad();
            d_->run.complete = true;
            return;
        }
        if (d_->connection.readStream) {
            if (d_->body.postLength > 0) {
                // Saved before the new count overwrites it; updateUploadProgress reports the
                // difference between the two.
                d_->progress.lastBytesSent = d_->progress.totalBytesSent;
                d_->progress.totalBytesSent = d_->connection.readStream->bodyBytesWritten();
                // Only a growing count is activity. A stalled upload keeps its old time stamp and
                // runs into the idle limit.
                if (d_->progress.totalBytesSent > d_->progress.lastBytesSent)
                    d_->connection.lastActivityTime = NKIdleClock::now();
            }
            updateProgressIndicators();
        }
    } catch (const std::exception& e) {
        // Turns a standard exception into a failure of the request, so it does not travel on into
        // whatever called the check.
        failWithException(typeid(e).name(), e.what());
    }
}

// ---- Redirects

void NKHTTPRequest::performRedirect() {
    {
        // The inner block ends this lock before main() is called.
        std::lock_guard lock(d_->run.lock);
        d_->run.complete = true;
        d_->connection.needsRedirect = false;
        ++d_->connection.redirectCount;
        // The count has already been raised, so redirects one to five are followed and the sixth
        // fails.
        if (d_->connection.redirectCount > 5) {
            failWithError(sharedError(NKTooMuchRedirectionErrorType));
            d_->run.complete = true;
            return;
        }
        // Returning here means main() does not run, and the body is not sent to the new address.
        if (d_->connection.insecureRedirectWithBody) {
            failWithError(requestError(NKInternalErrorWhileBuildingRequestType,
                                       format("Refused to send the request body to %s: the redirect leaves https",
                                              d_->description.url.wireString().c_str())));
            return;
        }
    }
    main();
}

// ---- The HEAD twin

Ref<NKHTTPRequest> NKHTTPRequest::HEADRequest() const {
    std::lock_guard lock(d_->run.lock);
    Ref<NKHTTPRequest> twin = instantiate(d_->description.url);
    // The cast is needed because this method is const while the link is not. Setting the link is
    // what makes isHEADTwin() true and so keeps the twin's progress and success reports quiet.
    twin->d_->description.mainRequest = std::const_pointer_cast<NKHTTPRequest>(self<NKHTTPRequest>());
    twin->d_->description.requestMethod = "HEAD";
    copySettingsInto(*twin, true);
    return twin;
}

// ---- Progress

void NKHTTPRequest::updateProgressIndicators() {
    if (isHEADTwin()) return;
    // Without accurate progress this lets through one pass, after completion. The flag is tested
    // once for both directions, so an upload step that sets it does not suppress the download step
    // below.
    if (!d_->progress.showAccurateProgress && (!d_->run.complete || d_->progress.updatedProgress)) return;
    updateUploadProgress();
    updateDownloadProgress();
}

void NKHTTPRequest::updateUploadProgress() {
    if (isCancelled() || d_->progress.totalBytesSent == 0) return;
    std::uint64_t sent = d_->progress.totalBytesSent;
    std::uint64_t length = d_->body.postLength;
    if (d_->progress.uploadBufferSize == 0 && sent != length) {
        // The first count short of the whole body is the transport's buffer
        // filling, not bytes on the wire.
        d_->progress.uploadBufferSize = sent;
        // For a body of 100000 and a first count of 32768, the announced size shrinks by 32768. If
        // the next count is 50000, 17232 bytes are reported and the indicator shows 17232 of
        // 67232.
        incrementUploadSizeBy(-static_cast<std::int64_t>(d_->progress.uploadBufferSize));
    }
    std::int64_t amount = 0;
    if (d_->progress.showAccurateProgress) {
        // A first partial count leaves the amount at 0, as it only filled the buffer; a body sent
        // whole in one count is reported in full.
        if (sent == length || d_->progress.lastBytesSent > 0)
            amount = static_cast<std::int64_t>(sent - d_->progress.lastBytesSent);
    } else {
        amount = 1;
        d_->progress.updatedProgress = true;
    }
    if (amount == 0) return;
    sendProgress(&NKProgressDelegate::requestDidSendBytes, true, amount);
    updateProgressIndicator(d_->progress.uploadProgressDelegate, sent - d_->progress.uploadBufferSize,
                            length - d_->progress.uploadBufferSize);
}

void NKHTTPRequest::updateDownloadProgress() {
    // Nothing is reported before the headers, for a response about to be redirected, or while the
    // length is unknown and loading still runs.
    if (!d_->response.responseHeaders || d_->connection.needsRedirect ||
        (d_->response.contentLength == 0 && !d_->run.complete))
        return;
    std::uint64_t soFar = d_->progress.totalBytesRead + d_->response.partialDownloadSize;
    std::int64_t amount;
    if (d_->progress.showAccurateProgress && d_->response.contentLength > 0) {
        // With 400 resumed bytes, 100 read and 450 reported before, the step is 50. A
        // contentLength of 600 then puts the indicator at 500 of 1000.
        amount = static_cast<std::int64_t>(soFar - d_->progress.lastBytesRead);
        if (amount == 0) return;
    } else {
        amount = 1;
        d_->progress.updatedProgress = true;
    }
    sendProgress(&NKProgressDelegate::requestDidReceiveBytes, false, amount);
    updateProgressIndicator(d_->progress.downloadProgressDelegate, soFar,
                            d_->response.contentLength + d_->response.partialDownloadSize);
    d_->progress.lastBytesRead = soFar;
}

void NKHTTPRequest::incrementUploadSizeBy(std::int64_t bytes) {
    sendProgress(&NKProgressDelegate::requestIncrementUploadSizeBy, true, bytes);
}

void NKHTTPRequest::incrementDownloadSizeBy(std::int64_t bytes) {
    sendProgress(&NKProgressDelegate::requestIncrementDownloadSizeBy, false, bytes);
}

// Takes back the bytes reported as sent by sending their negative sum, then recomputes the
// indicator from zero.
void NKHTTPRequest::removeUploadProgressSoFar() {
    sendProgress(&NKProgressDelegate::requestDidSendBytes, true,
                 -static_cast<std::int64_t>(d_->progress.totalBytesSent.load()));
    updateProgressIndicator(d_->progress.uploadProgressDelegate, 0, d_->body.postLength);
}

void NKHTTPRequest::sendProgress(void (NKProgressDelegate::*method)(NKHTTPRequest&, std::int64_t), bool upload,
                                 std::int64_t amount) {
    {
        // Nobody to tell: nothing to queue.
        std::lock_guard lock(d_->run.lock);
        // The lock covers this test only and is released before any listener is called.
        if (!d_->listeners.queue &&
            (upload ? d_->progress.uploadProgressDelegate : d_->progress.downloadProgressDelegate).expired())
            return;
    }
    // The strong reference keeps the request alive until the queued block has run.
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
    // Skips the work when the indicator is gone; the block below locks the pointer again because
    // it may vanish while waiting.
    if (indicator.expired()) return;
    // Nothing to divide by means nothing left to wait for.
    float fraction = total == 0 ? 1.0f : static_cast<float>(static_cast<double>(progress) / static_cast<double>(total));
    std::lock_guard lock(globals().progressLock);
    onMainThread([indicator, fraction] {
        if (Ref<NKProgressDelegate> target = indicator.lock()) target->setProgress(fraction);
    });
}

// ---- Reports

void NKHTTPRequest::callSelectorOnMainThread(Selector RequestListeners::*selector,
                                             void (NKHTTPRequestDelegate::*queueMethod)(NKHTTPRequest&)) {
    {
        // Nobody to tell: nothing to queue. A delegate set after the event
        // does not hear of it.
        std::lock_guard lock(d_->run.lock);
        // A queue is enough by itself, whereas a delegate counts only if it is alive and the
        // selector is set.
        if (!d_->listeners.queue && (d_->listeners.delegate.expired() || !(d_->listeners.*selector))) return;
    }
    Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
    onMainThread([request, selector, queueMethod] {
        Selector call;
        Ref<NKHTTPRequestDelegate> delegate;
        Ref<Object> queue;
        {
            // Listeners are copied under the lock and called after it is released. They are read
            // afresh, so one removed while the block waited is not called.
            std::lock_guard lock(request->d_->run.lock);
            call = request->d_->listeners.*selector;
            delegate = request->d_->listeners.delegate.lock();
            queue = request->d_->listeners.queue;
        }
        if (call && delegate) call(*delegate, *request);
        if (auto target = std::dynamic_pointer_cast<NKHTTPRequestDelegate>(queue))
            (target.get()->*queueMethod)(*request);
    });
}

void NKHTTPRequest::requestStarted() {
    if (d_->run.error || isHEADTwin()) return;
    callSelectorOnMainThread(&RequestListeners::didStartSelector, &NKHTTPRequestDelegate::requestStarted);
}

void NKHTTPRequest::requestReceivedResponseHeaders() {
    if (d_->run.error || isHEADTwin()) return;
    callSelectorOnMainThread(&RequestListeners::didReceiveResponseHeadersSelector,
                             &NKHTTPRequestDelegate::requestReceivedResponseHeaders);
}

void NKHTTPRequest::requestFinished() {
    if (d_->run.error || isHEADTwin()) return;
    callSelectorOnMainThread(&RequestListeners::didFinishSelector, &NKHTTPRequestDelegate::requestFinished);
}

// Does not test run.error as the reports above do, since that test would swallow the failure it
// has to deliver.
void NKHTTPRequest::reportFailure() {
    callSelectorOnMainThread(&RequestListeners::didFailSelector, &NKHTTPRequestDelegate::requestFailed);
}

// ---- The network-activity indicator

void NKHTTPRequest::setNetworkActivityIndicatorHandler(std::function<void(bool)> handler) {
    // The handler is guarded by settingsLock, while the update flag and the stream count below
    // belong to the pool and its lock.
    std::lock_guard lock(globals().settingsLock);
    globals().activityIndicatorHandler = std::move(handler);
}

void NKHTTPRequest::setShouldUpdateNetworkActivityIndicator(bool update) {
    std::lock_guard lock(globals().pool.lock);
    globals().pool.updateActivityIndicator = update;
}

bool NKHTTPRequest::isNetworkInUse() {
    std::lock_guard lock(globals().pool.lock);
    // Looks at the shared pool, so the answer covers the streams of all requests, not one.
    return globals().pool.scheduledStreams > 0;
}

} // namespace zd
