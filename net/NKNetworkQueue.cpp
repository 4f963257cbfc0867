// The network queue: counting requests in and out, passing their events on
// to one delegate, and adding up their progress.
#include "net/NKNetworkQueue.h"

#include "platform/foundation/RunLoop.h"

namespace zd {

// Runs HTTP requests, four at a time, and reports on them as a group to one weakly held delegate.
// The queue starts suspended, so delegates and requests can be set up before go() starts it.
// addOperation enters each request in outstanding_ and makes this queue its receiver of events;
// the requests then report starts, headers, bytes and their end back here. The first report of an
// end takes a request off the count, and when none is left the delegate hears that the queue is
// done. mutex_ guards the delegate, selectors, indicators and outstanding_, and is released before
// the delegate is called.
NKNetworkQueue::NKNetworkQueue() {
    setMaxConcurrentOperationCount(4);
    setSuspended(true);
}

Ref<NKNetworkQueue> NKNetworkQueue::queue() { return make<NKNetworkQueue>(); }

Ref<NKNetworkQueue> NKNetworkQueue::copy() const {
    // The copy gets settings only, no requests or byte counts, and it starts suspended like any
    // new queue.
    auto other = make<NKNetworkQueue>();
    {
        std::lock_guard lock(mutex_);
        other->delegate_ = delegate_;
        other->requestDidStartSelector_ = requestDidStartSelector_;
        other->requestDidFinishSelector_ = requestDidFinishSelector_;
        other->requestDidFailSelector_ = requestDidFailSelector_;
        other->queueDidFinishSelector_ = queueDidFinishSelector_;
    }
    // Done after the lock is released, because the getter takes mutex_ itself. The setters also
    // set the indicators back to zero, so copying a queue resets the display it shares with the
    // copy.
    other->setUploadProgressDelegate(uploadProgressDelegate());
    other->setDownloadProgressDelegate(downloadProgressDelegate());
    other->shouldCancelAllRequestsOnFailure_ = shouldCancelAllRequestsOnFailure_.load();
    other->showAccurateProgress_ = showAccurateProgress_.load();
    other->userInfo_ = userInfo_;
    return other;
}

void NKNetworkQueue::go() { setSuspended(false); }

void NKNetworkQueue::addOperation(const Ref<Operation>& operation) {
    Ref<NKHTTPRequest> request = cast<NKHTTPRequest>(operation);
    // The cast gives null for a null operation as well as for one of another type, so both end in
    // this exception.
    if (!request) throw NKInvalidRequestException();
    {
        std::lock_guard lock(mutex_);
        // The set decides whether the request is new, so adding one twice counts it once and the
        // count stays equal to the size of the set.
        if (outstanding_.insert(request.get()).second) ++requestsCount_;
    }
    // Before the body is built: a body that cannot be built fails the
    // request, and the queue must hear of it to count it off.
    request->setQueue(self<Object>());

    // With accurate progress the totals are bytes, so the body has to be built now for postLength
    // to be known.
    if (showAccurateProgress_) {
        request->buildPostBody();
        if (request->requestMethod() == "GET" && isSuspended()) {
            // A HEAD request goes ahead of the GET. It is not entered in outstanding_, so its end
            // neither reaches the finish and fail selectors nor delays the end of the queue.
            Ref<NKHTTPRequest> head = request->HEADRequest();
            addHEADOperation(head);
            // The GET waits until the HEAD request is done.
            request->addDependency(head);
            if (request->shouldResetDownloadProgress()) {
                resetProgressDelegate(downloadProgressDelegate());
                // Clearing the flag keeps the same request from resetting the indicator a second
                // time.
                request->setShouldResetDownloadProgress(false);
            }
        }
        totalBytesToUpload_ += request->postLength();
    } else {
        // Without accurate progress each request counts as one unit in each direction, so three
        // requests make a total of 3 whatever their size.
        ++totalBytesToDownload_;
        ++totalBytesToUpload_;
    }
    if (request->shouldResetUploadProgress()) {
        resetProgressDelegate(uploadProgressDelegate());
        request->setShouldResetUploadProgress(false);
    }
    request->setShowAccurateProgress(showAccurateProgress_);
    // Comes last: a queue that is not suspended may start the request at once, and by then its
    // queue, totals and progress mode must be in place.
    OperationQueue::addOperation(request);
}

void NKNetworkQueue::addHEADOperation(const Ref<Operation>& operation) {
    Ref<NKHTTPRequest> request = cast<NKHTTPRequest>(operation);
    if (!request) return;
    request->setRequestMethod("HEAD");
    request->setQueuePriority(10);
    // Set whatever the queue's own mode is.
    request->setShowAccurateProgress(true);
    request->setQueue(self<Object>());
    OperationQueue::addOperation(request);
}

void NKNetworkQueue::cancelAllOperations() {
    // Only the byte counters are cleared here. outstanding_ keeps its entries, which come off one
    // by one as the cancelled requests end through requestFailed or operationDidFinish.
    bytesUploadedSoFar_ = 0;
    totalBytesToUpload_ = 0;
    bytesDownloadedSoFar_ = 0;
    totalBytesToDownload_ = 0;
    OperationQueue::cancelAllOperations();
}

void NKNetworkQueue::reset() {
    cancelAllOperations();
    {
        std::lock_guard lock(mutex_);
        // send() reads the delegate and selector at the time of each call, so requests that report
        // after this point are still counted off but call nobody.
        delegate_.reset();
        uploadProgressDelegate_.reset();
        downloadProgressDelegate_.reset();
        requestDidStartSelector_ = nullptr;
        requestDidReceiveResponseHeadersSelector_ = nullptr;
        requestDidFinishSelector_ = nullptr;
        requestDidFailSelector_ = nullptr;
        queueDidFinishSelector_ = nullptr;
    }
    // Back to the state of a new queue: nothing added from here on runs until go() is called.
    setSuspended(true);
}

// ---- Delegate and callbacks

Ref<Object> NKNetworkQueue::delegate() const {
    std::lock_guard lock(mutex_);
    // The delegate is held weakly, so this is null once its owner has let it go.
    return delegate_.lock();
}

void NKNetworkQueue::setDelegate(Weak<Object> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void NKNetworkQueue::setRequestDidStartSelector(RequestSelector s) {
    std::lock_guard lock(mutex_);
    requestDidStartSelector_ = std::move(s);
}

void NKNetworkQueue::setRequestDidReceiveResponseHeadersSelector(RequestSelector s) {
    std::lock_guard lock(mutex_);
    requestDidReceiveResponseHeadersSelector_ = std::move(s);
}

void NKNetworkQueue::setRequestDidFinishSelector(RequestSelector s) {
    std::lock_guard lock(mutex_);
    requestDidFinishSelector_ = std::move(s);
}

void NKNetworkQueue::setRequestDidFailSelector(RequestSelector s) {
    std::lock_guard lock(mutex_);
    requestDidFailSelector_ = std::move(s);
}

void NKNetworkQueue::setQueueDidFinishSelector(QueueSelector s) {
    std::lock_guard lock(mutex_);
    queueDidFinishSelector_ = std::move(s);
}

// The selector is passed as a pointer to the member, so that the field itself is read under the
// lock and not by the caller beforehand.
void NKNetworkQueue::send(const RequestSelector NKNetworkQueue::*selector, NKHTTPRequest& request) {
    RequestSelector call;
    Ref<Object> target;
    {
        std::lock_guard lock(mutex_);
        call = this->*selector;
        // The strong reference keeps the delegate alive through the call. Calling after the lock
        // is released lets the callback use the queue's own setters or add requests, which take
        // mutex_ again.
        target = delegate_.lock();
    }
    if (call && target) call(*target, request);
}

void NKNetworkQueue::sendQueueDidFinish() {
    QueueSelector call;
    Ref<Object> target;
    {
        std::lock_guard lock(mutex_);
        call = queueDidFinishSelector_;
        target = delegate_.lock();
    }
    if (call && target) call(*target, *this);
}

// ---- Progress indicators

Ref<NKProgressDelegate> NKNetworkQueue::uploadProgressDelegate() const {
    std::lock_guard lock(mutex_);
    return uploadProgressDelegate_.lock();
}

void NKNetworkQueue::setUploadProgressDelegate(Weak<NKProgressDelegate> indicator) {
    {
        std::lock_guard lock(mutex_);
        uploadProgressDelegate_ = indicator;
    }
    // Uses the local copy, outside the lock. An indicator that is empty or already gone is passed
    // over by resetProgressDelegate.
    resetProgressDelegate(indicator.lock());
}

Ref<NKProgressDelegate> NKNetworkQueue::downloadProgressDelegate() const {
    std::lock_guard lock(mutex_);
    return downloadProgressDelegate_.lock();
}

void NKNetworkQueue::setDownloadProgressDelegate(Weak<NKProgressDelegate> indicator) {
    {
        std::lock_guard lock(mutex_);
        downloadProgressDelegate_ = indicator;
    }
    resetProgressDelegate(indicator.lock());
}

void NKNetworkQueue::resetProgressDelegate(const Ref<NKProgressDelegate>& indicator) {
    if (indicator) NKHTTPRequest::updateProgressIndicator(indicator, 0, 1);
}

// ---- What the requests report

bool NKNetworkQueue::takeOutstanding(const NKHTTPRequest& request) {
    std::lock_guard lock(mutex_);
    // Makes sure each request is counted off once: a second report, or one from a request that was
    // never counted, finds nothing to erase and is ignored. The pointer serves only as a key here.
    if (outstanding_.erase(&request) == 0) return false;
    --requestsCount_;
    return true;
}

void NKNetworkQueue::requestStarted(NKHTTPRequest& request) {
    send(&NKNetworkQueue::requestDidStartSelector_, request);
}

void NKNetworkQueue::requestReceivedResponseHeaders(NKHTTPRequest& request) {
    send(&NKNetworkQueue::requestDidReceiveResponseHeadersSelector_, request);
}

void NKNetworkQueue::requestFinished(NKHTTPRequest& request) {
    // Counted off before the delegate is told, so a callback that adds another request is taken
    // into account: the count goes from 1 to 0 and back to 1, and the queue does not report its
    // end yet.
    if (!takeOutstanding(request)) return;
    send(&NKNetworkQueue::requestDidFinishSelector_, request);
    if (requestsCount_ == 0) sendQueueDidFinish();
}

void NKNetworkQueue::requestFailed(NKHTTPRequest& request) {
    if (!takeOutstanding(request)) return;
    send(&NKNetworkQueue::requestDidFailSelector_, request);
    if (requestsCount_ == 0) sendQueueDidFinish();
    // Cancelling comes after the delegate has heard of this failure, and only if others remain.
    // With three outstanding, the first failure leaves two to cancel.
    if (shouldCancelAllRequestsOnFailure_ && requestsCount_ > 0) cancelAllOperations();
}

void NKNetworkQueue::operationDidFinish(const Ref<Operation>& operation) {
    Ref<NKHTTPRequest> request = cast<NKHTTPRequest>(operation);
    if (!request) return;
    // A request that failed before it was added ends without reporting
    // again; it is counted off as failed, after whatever it did report
    // (reports reach the main thread in order).
    Ref<NKNetworkQueue> queue = self<NKNetworkQueue>();
    // The captured references keep the queue and the request alive until the main thread gets to
    // this.
    performOnMainThread([queue, request] {
        bool outstanding;
        {
            std::lock_guard lock(queue->mutex_);
            // Only looks the request up and does not erase it: requestFailed does the erasing, and
            // would return early if the entry were already gone.
            outstanding = queue->outstanding_.contains(request.get());
        }
        // Called outside the lock, which requestFailed takes itself.
        if (outstanding) queue->requestFailed(*request);
    });
}

// Amounts are signed: adding a negative one to the unsigned counter takes
// it off again.
void NKNetworkQueue::requestDidSendBytes(NKHTTPRequest&, std::int64_t bytes) {
    // Unsigned arithmetic wraps, so a counter at 500 with -200 added ends at 300. soFar is the
    // value after this addition and is what the indicator gets.
    std::uint64_t soFar = bytesUploadedSoFar_ += static_cast<std::uint64_t>(bytes);
    Weak<NKProgressDelegate> indicator;
    {
        std::lock_guard lock(mutex_);
        indicator = uploadProgressDelegate_;
    }
    NKHTTPRequest::updateProgressIndicator(indicator, soFar, totalBytesToUpload_);
}

void NKNetworkQueue::requestDidReceiveBytes(NKHTTPRequest&, std::int64_t bytes) {
    std::uint64_t soFar = bytesDownloadedSoFar_ += static_cast<std::uint64_t>(bytes);
    Weak<NKProgressDelegate> indicator;
    {
        std::lock_guard lock(mutex_);
        indicator = downloadProgressDelegate_;
    }
    NKHTTPRequest::updateProgressIndicator(indicator, soFar, totalBytesToDownload_);
}

void NKNetworkQueue::requestIncrementUploadSizeBy(NKHTTPRequest&, std::int64_t bytes) {
    // A negative amount shrinks the total. The indicator is not redrawn here; the new total shows
    // with the next bytes sent.
    totalBytesToUpload_ += static_cast<std::uint64_t>(bytes);
}

void NKNetworkQueue::requestIncrementDownloadSizeBy(NKHTTPRequest&, std::int64_t bytes) {
    totalBytesToDownload_ += static_cast<std::uint64_t>(bytes);
}

// ---- Credentials

bool NKNetworkQueue::respondsToAuthenticationNeeded(bool proxy) const {
    Ref<Object> target = delegate();
    // The cast gives null both for a missing delegate and for one that does not handle
    // authentication, so either answers false.
    auto* asked = dynamic_cast<NKHTTPAuthenticationDelegate*>(target.get());
    return asked && asked->respondsToAuthenticationNeeded(proxy);
}

void NKNetworkQueue::authenticationNeededForRequest(NKHTTPRequest& request) {
    // The local reference keeps the delegate alive during the call. Without one that handles
    // authentication, nothing happens.
    Ref<Object> target = delegate();
    if (auto* asked = dynamic_cast<NKHTTPAuthenticationDelegate*>(target.get()))
        asked->authenticationNeededForRequest(request);
}

void NKNetworkQueue::proxyAuthenticationNeededForRequest(NKHTTPRequest& request) {
    Ref<Object> target = delegate();
    if (auto* asked = dynamic_cast<NKHTTPAuthenticationDelegate*>(target.get()))
        asked->proxyAuthenticationNeededForRequest(request);
}

} // namespace zd
