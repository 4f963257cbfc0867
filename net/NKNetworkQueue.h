// NKNetworkQueue: runs a group of requests and reports on them as one.
//
// A queue is made suspended: add requests, set the delegate and the
// callbacks, then go(). It runs at most 4 requests at once (set another
// limit with setMaxConcurrentOperationCount), tells its delegate of each
// request's start, headers, finish and failure, and when the count of
// outstanding requests falls to 0. By default one failure cancels the rest.
// Upload and download progress of all requests add up in one indicator
// each: byte counts with showAccurateProgress, else one unit per request.
// Every callback runs on the main thread; add requests there too.
//
//     auto queue = NKNetworkQueue::queue();
//     queue->setDelegate(self<HomeScreen>());
//     queue->setRequestDidFinishSelector(&HomeScreen::fetchFinished);
//     queue->setQueueDidFinishSelector(&HomeScreen::fetchesDone);
//     queue->addOperation(request);
//     queue->go();
//
// A request holds its queue, so a queue lives while any request added to it
// does. A suspended queue keeps its requests, cancelled or not, until go():
// to give up a queue that never ran, cancelAllOperations() and then go().
#pragma once

#include "net/NKHTTPRequest.h"
#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace zd {

// Raised by addOperation() for anything that is not a request.
class NKInvalidRequestException : public std::invalid_argument {
public:
    NKInvalidRequestException()
        : std::invalid_argument("AttemptToAddInvalidRequest: Attempted to add an object that was not an "
                                "NKHTTPRequest to an NKNetworkQueue") {}
    static constexpr const char* name = "AttemptToAddInvalidRequest";
};

class NKNetworkQueue : public OperationQueue,
                       public NKHTTPRequestDelegate,
                       public NKHTTPAuthenticationDelegate,
                       public NKProgressDelegate {
public:
    // Called on the main thread with the delegate (while it lives) and the
    // request or the queue.
    using RequestSelector = std::function<void(Object& delegate, NKHTTPRequest& request)>;
    using QueueSelector = std::function<void(Object& delegate, NKNetworkQueue& queue)>;

    // Suspended, at most 4 at once, cancelling the rest on a failure.
    NKNetworkQueue();
    static Ref<NKNetworkQueue> queue();

    // A new suspended queue with the same delegate, callbacks (but the
    // headers one), progress indicators, flags and user info; no requests.
    Ref<NKNetworkQueue> copy() const;

    // Lifts the suspension: the requests start.
    void go();
    // Counts the request and adds it; anything else raises
    // NKInvalidRequestException.
    void addOperation(const Ref<Operation>& operation) override;
    // A request that asks for its size: method HEAD, top priority, byte
    // counts. Anything that is not a request is ignored.
    void addHEADOperation(const Ref<Operation>& operation);
    // Sets the byte counters to 0 and cancels every request; each one that
    // had not ended fails with code 4 and is counted off as it reports.
    void cancelAllOperations() override;
    // Cancels, forgets the delegate, the indicators and every callback, and
    // suspends the queue again, ready for reuse.
    void reset();

    // ---- Delegate and callbacks

    Ref<Object> delegate() const;
    void setDelegate(Weak<Object> delegate);
    void setRequestDidStartSelector(RequestSelector s);
    void setRequestDidReceiveResponseHeadersSelector(RequestSelector s);
    void setRequestDidFinishSelector(RequestSelector s);
    void setRequestDidFailSelector(RequestSelector s);
    void setQueueDidFinishSelector(QueueSelector s);

    // The same from a method of the delegate's class; the delegate must be one.
    template <class D> void setRequestDidStartSelector(void (D::*m)(NKHTTPRequest&)) { setRequestDidStartSelector(bind(m)); }
    template <class D> void setRequestDidReceiveResponseHeadersSelector(void (D::*m)(NKHTTPRequest&)) {
        setRequestDidReceiveResponseHeadersSelector(bind(m));
    }
    template <class D> void setRequestDidFinishSelector(void (D::*m)(NKHTTPRequest&)) { setRequestDidFinishSelector(bind(m)); }
    template <class D> void setRequestDidFailSelector(void (D::*m)(NKHTTPRequest&)) { setRequestDidFailSelector(bind(m)); }
    template <class D> void setQueueDidFinishSelector(void (D::*m)(NKNetworkQueue&)) {
        setQueueDidFinishSelector([m](Object& d, NKNetworkQueue& q) { (dynamic_cast<D&>(d).*m)(q); });
    }

    // ---- Progress

    Ref<NKProgressDelegate> uploadProgressDelegate() const;
    // Keeps the indicator and sets it to 0.
    void setUploadProgressDelegate(Weak<NKProgressDelegate> indicator);
    Ref<NKProgressDelegate> downloadProgressDelegate() const;
    void setDownloadProgressDelegate(Weak<NKProgressDelegate> indicator);

    bool shouldCancelAllRequestsOnFailure() const { return shouldCancelAllRequestsOnFailure_.load(); }
    void setShouldCancelAllRequestsOnFailure(bool v) { shouldCancelAllRequestsOnFailure_ = v; }
    // Off: each request counts as one unit of progress. On: real byte
    // counts; GET requests added before go() first ask for their size with
    // a HEAD request.
    bool showAccurateProgress() const { return showAccurateProgress_.load(); }
    void setShowAccurateProgress(bool v) { showAccurateProgress_ = v; }

    // Requests added and not yet finished or failed.
    int requestsCount() const { return requestsCount_.load(); }
    std::uint64_t bytesUploadedSoFar() const { return bytesUploadedSoFar_.load(); }
    std::uint64_t totalBytesToUpload() const { return totalBytesToUpload_.load(); }
    std::uint64_t bytesDownloadedSoFar() const { return bytesDownloadedSoFar_.load(); }
    std::uint64_t totalBytesToDownload() const { return totalBytesToDownload_.load(); }

    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value info) { userInfo_ = std::move(info); }

    // ---- What the requests report (on the main thread)

    void requestStarted(NKHTTPRequest& request) override;
    void requestReceivedResponseHeaders(NKHTTPRequest& request) override;
    void requestFinished(NKHTTPRequest& request) override;
    void requestFailed(NKHTTPRequest& request) override;
    void requestDidSendBytes(NKHTTPRequest& request, std::int64_t bytes) override;
    void requestDidReceiveBytes(NKHTTPRequest& request, std::int64_t bytes) override;
    void requestIncrementUploadSizeBy(NKHTTPRequest& request, std::int64_t bytes) override;
    void requestIncrementDownloadSizeBy(NKHTTPRequest& request, std::int64_t bytes) override;

    // A request without a delegate of its own asks the queue for
    // credentials; the queue answers only when its delegate does, and
    // passes the question on.
    bool respondsToAuthenticationNeeded(bool proxy) const override;
    void authenticationNeededForRequest(NKHTTPRequest& request) override;
    void proxyAuthenticationNeededForRequest(NKHTTPRequest& request) override;

protected:
    void operationDidFinish(const Ref<Operation>& operation) override;

private:
    template <class D> static RequestSelector bind(void (D::*m)(NKHTTPRequest&)) {
        return [m](Object& d, NKHTTPRequest& r) { (dynamic_cast<D&>(d).*m)(r); };
    }
    void send(const RequestSelector NKNetworkQueue::*selector, NKHTTPRequest& request);
    // Counts the request off; false when it was not outstanding here.
    bool takeOutstanding(const NKHTTPRequest& request);
    void sendQueueDidFinish();
    static void resetProgressDelegate(const Ref<NKProgressDelegate>& indicator);

    mutable std::mutex mutex_; // the delegate, the callbacks and the indicators
    Weak<Object> delegate_;
    RequestSelector requestDidStartSelector_;
    RequestSelector requestDidReceiveResponseHeadersSelector_;
    RequestSelector requestDidFinishSelector_;
    RequestSelector requestDidFailSelector_;
    QueueSelector queueDidFinishSelector_;
    Weak<NKProgressDelegate> uploadProgressDelegate_;
    Weak<NKProgressDelegate> downloadProgressDelegate_;
    // Requests added and not yet counted off, each counted off once.
    std::unordered_set<const NKHTTPRequest*> outstanding_;

    std::atomic<bool> shouldCancelAllRequestsOnFailure_ = true;
    std::atomic<bool> showAccurateProgress_ = false;
    std::atomic<int> requestsCount_ = 0;
    std::atomic<std::uint64_t> bytesUploadedSoFar_ = 0;
    std::atomic<std::uint64_t> totalBytesToUpload_ = 0;
    std::atomic<std::uint64_t> bytesDownloadedSoFar_ = 0;
    std::atomic<std::uint64_t> totalBytesToDownload_ = 0;
    Value userInfo_;
};

} // namespace zd
