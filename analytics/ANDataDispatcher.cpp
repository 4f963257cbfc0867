/*
 * Moves hits from a queue onto an HTTP connection and takes them off as replies arrive. In the
 * asynchronous mode events drive the steps: dispatchPendingHits() builds a batch and connects or
 * reuses the socket, the socket's callbacks feed the parser, and responseParsed() pops the front
 * hit and decides whether to wait, send again or stop. The synchronous mode runs the same queue
 * and parser in a loop of its own, with sendingSynchronously_ keeping the callbacks from driving
 * too. finishDispatch() is the common end that clears the state and tells the delegate.
 */
#include "analytics/ANDataDispatcher.h"

#include "analytics/ANHitBuilder.h"
#include "analytics/ANUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"

#include <chrono>

namespace zd {

ANDataDispatcher::ANDataDispatcher(Weak<ANDataDispatcherDelegate> delegate, const std::string& product,
                                   const std::string& version)
    : delegate_(std::move(delegate)), responseParser_(*this) {
    const Device& device = Device::current();
    userAgent_ = format("%s/%s (%s; U; CPU %s %s; %s-%s)", product.c_str(), version.c_str(), device.model().c_str(),
                        device.systemName().c_str(), device.systemVersion().c_str(),
                        ANUtils::systemLanguage().c_str(), ANUtils::systemCountry().c_str());
}

ANDataDispatcher::~ANDataDispatcher() {
    // Cleans up by hand and not through finishDispatch(), which takes a reference to this object
    // and calls the delegate; neither fits an object already being destroyed.
    if (deferredSend_) deferredSend_->invalidate();
    if (responseTimer_) responseTimer_->invalidate();
    if (socket_) socket_->close();
}

// A waiting back-off counts as busy although no socket exists yet, so a second dispatch cannot
// start during the wait.
bool ANDataDispatcher::isBusy() const { return socket_ != nullptr || deferredSend_ != nullptr; }

// ---- Requests

std::string ANDataDispatcher::constructRequestFromHit(const ANHit& hit) const {
    std::string hitString = ANUtils::addQueueTimeParameter(hit.hitString, ANUtils::currentTimeMillis());
    // Port 80 is the default for HTTP and is left out of the Host header.
    std::string host = destinationPort_ == 80 ? destinationHost_ : format("%s:%d", destinationHost_.c_str(), destinationPort_);
    std::string headers = "Host: " + host + "\r\nUser-Agent: " + userAgent_;
    std::string request;
    // The length is measured with the queue time already added: 2036 characters still go as a GET,
    // 2037 as a POST.
    if (hitString.size() <= MaxGetHitLength) {
        request = "GET " + hitString + " HTTP/1.1\r\n" + headers + "\r\n\r\n";
    } else {
        // "/x?v=1" becomes "POST /p/x" with the body "v=1" and a Content-Length of 3. Without a
        // question mark the whole string is the path and the body is empty.
        size_t question = hitString.find('?');
        std::string path = hitString.substr(0, question);
        std::string body = question == std::string::npos ? std::string() : hitString.substr(question + 1);
        request = "POST /p" + path + " HTTP/1.1\r\n" + headers +
                  "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    if (debug_) zlog("%s", request.c_str());
    return request;
}

void ANDataDispatcher::constructRequest() {
    pendingRequest_.clear();
    // With 45 hits waiting, pipelining takes 30 and the plain mode 1. The hits stay in the queue
    // until their replies come; this copies just their text.
    size_t count = pipelineMode_ ? std::min(pendingHits_.size(), MaxHitsPerBatch) : std::min<size_t>(pendingHits_.size(), 1);
    for (size_t i = 0; i < count; ++i) pendingRequest_ += constructRequestFromHit(pendingHits_[i]);
}

// ---- Asynchronous dispatch

void ANDataDispatcher::dispatchHits(std::vector<ANHit> hits) {
    // Hits handed over while busy are not queued, and the delegate is not called for them.
    if (isBusy()) return;
    sendingSynchronously_ = false;
    pendingHits_.insert(pendingHits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    if (pendingHits_.empty()) return finishDispatch();
    sequentialRequests_ = 0;
    hitsDispatched_ = 0;

    // After a first 503 the wait is a random part of 2 s and the interval becomes 4 for the next
    // time; doubling stops once it reaches 256. Any other last status puts it back to 2 below.
    if (lastStatusCode_ == 500 || lastStatusCode_ == 503) {
        double delay = retryInterval_ * (random_() / 4294967295.0);
        if (retryInterval_ < MaxRetryInterval) retryInterval_ *= 2;
        deferredSendDate_ = Date{Clock::now().seconds + delay};
        deferredSend_ = Timer::scheduled(delay, false, [weak = weakSelf<ANDataDispatcher>()](Timer&) {
            if (auto dispatcher = weak.lock()) {
                // The fired timer is let go first, so that isBusy() depends on the socket from
                // here on.
                dispatcher->deferredSend_.reset();
                dispatcher->deferredSendDate_.reset();
                dispatcher->dispatchPendingHits();
            }
        });
        return;
    }
    retryInterval_ = InitialRetryInterval;
    dispatchPendingHits();
}

void ANDataDispatcher::dispatchPendingHits() {
    constructRequest();
    responseParser_.reset();
    ++sequentialRequests_;
    // Armed before connecting, so the time-out covers the connection attempt as well as the reply.
    armResponseTimer();
    // A connection kept alive from the last batch is used again. Otherwise sending waits for
    // socketConnectDidSucceed().
    if (socket_) return sendData();
    socket_ = make<ANTCPSocket>(weakSelf<ANDataDispatcher>());
    if (!socket_->connect(destinationHost_, destinationPort_, false)) finishDispatch();
}

void ANDataDispatcher::sendData() {
    // Dry run follows the same limits: 70 hits go in rounds of 30, 30 and 10. Each round passes
    // through dispatchPendingHits(), which counts it, so the recursion stops after five.
    if (dryRun_) {
        size_t count = pipelineMode_ ? MaxHitsPerBatch : 1;
        for (size_t i = 0; i < count && !pendingHits_.empty(); ++i) reportHitDispatched();
        if (!pendingHits_.empty() && sequentialRequests_ < MaxBatchesPerDispatch) dispatchPendingHits();
        else finishDispatch();
        return;
    }
    if (socket_->send(pendingRequest_.data(), pendingRequest_.size()) < 0) finishDispatch();
}

// The delegate may let go of the dispatcher from inside the callbacks below,
// so each keeps it alive until it returns.
void ANDataDispatcher::socketConnectDidSucceed(ANTCPSocket& socket) {
    // Events from a socket already replaced are ignored, and in synchronous mode the loop there
    // does the sending and reading itself.
    if (&socket != socket_.get() || sendingSynchronously_) return;
    Ref<ANDataDispatcher> keep = self<ANDataDispatcher>();
    sendData();
}

void ANDataDispatcher::socketConnectDidFail(ANTCPSocket& socket) {
    if (&socket != socket_.get() || sendingSynchronously_) return;
    finishDispatch();
}

void ANDataDispatcher::socketBecameReadable(ANTCPSocket& socket) {
    if (&socket != socket_.get() || sendingSynchronously_) return;
    Ref<ANDataDispatcher> keep = self<ANDataDispatcher>();
    char buffer[ReadBufferSize];
    ssize_t count = socket_->read(buffer, sizeof buffer);
    if (count <= 0) return finishDispatch();
    // The time-out runs from the request, not from the last byte: a
    // collector dripping bytes cannot hold the dispatcher for ever.
    responseParser_.parseResponse(buffer, static_cast<size_t>(count));
}

// Called once for each whole reply. With 45 pipelined hits, replies 1 to 29 just return, the 30th
// sends the other 15 and the 45th finds the queue empty and finishes. If the collector closes the
// connection, the hits still queued go again one by one, each on a new connection.
void ANDataDispatcher::responseParsed(bool persistentConnection) {
    reportHitDispatched();
    if (!persistentConnection) pipelineMode_ = false;
    if (sendingSynchronously_) return;
    if (pendingHits_.empty()) return finishDispatch();
    if (pipelineMode_) {
        if (hitsDispatched_ % MaxHitsPerBatch != 0) return; // more replies of this batch to come
    } else {
        closeConnection();
    }
    if (sequentialRequests_ >= MaxBatchesPerDispatch) return finishDispatch();
    dispatchPendingHits();
}

void ANDataDispatcher::parseError(int statusCode) {
    // Kept after the dispatch ends, since the next dispatchHits() reads it to choose between
    // backing off and sending at once.
    lastStatusCode_ = statusCode;
    if (!sendingSynchronously_) finishDispatch();
}

void ANDataDispatcher::reportHitDispatched() {
    lastStatusCode_ = 200;
    ++hitsDispatched_;
    if (pendingHits_.empty()) return;
    // Replies are matched to hits by order alone, so the front hit is the one acknowledged. It
    // leaves the queue before the delegate hears of it, which lets the delegate cancel from the
    // callback without upsetting the queue.
    ANHit hit = std::move(pendingHits_.front());
    pendingHits_.pop_front();
    if (auto delegate = delegate_.lock()) delegate->dataDispatcherDispatched(*this, hit);
}

// A collector that takes the connection and never answers would otherwise
// hold the dispatcher busy, and analytics stalled, for the rest of the run.
void ANDataDispatcher::armResponseTimer() {
    // Each batch gets a full time-out of its own; the timer of the batch before must not end this
    // one.
    if (responseTimer_) responseTimer_->invalidate();
    responseTimer_ = Timer::scheduled(responseTimeout_, false, [weak = weakSelf<ANDataDispatcher>()](Timer&) {
        if (auto dispatcher = weak.lock()) {
            dispatcher->responseTimer_.reset();
            if (dispatcher->socket_) {
                if (dispatcher->debug_) zlog("analytics collector did not answer; dispatch ended");
                dispatcher->finishDispatch();
            }
        }
    });
}

void ANDataDispatcher::closeConnection() {
    pendingRequest_.clear();
    if (socket_) {
        socket_->close();
        socket_.reset();
    }
}

void ANDataDispatcher::cancelDispatch() {
    if (isBusy() || !pendingHits_.empty()) finishDispatch();
}

void ANDataDispatcher::finishDispatch() {
    Ref<ANDataDispatcher> keep = self<ANDataDispatcher>();
    closeConnection();
    if (deferredSend_) deferredSend_->invalidate();
    deferredSend_.reset();
    deferredSendDate_.reset();
    if (responseTimer_) responseTimer_->invalidate();
    responseTimer_.reset();
    responseParser_.reset();
    pendingHits_.clear();
    // Told last, when the socket, timers and queue are gone and isBusy() is false, so the delegate
    // may start a new dispatch from here.
    if (auto delegate = delegate_.lock()) delegate->dataDispatcherDidComplete(*this);
}

// ---- Synchronous dispatch

bool ANDataDispatcher::dispatchHitsSynchronously(std::vector<ANHit> hits, double timeout) {
    if (isBusy()) return false;
    sendingSynchronously_ = true;
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(std::max(0.0, timeout)));

    // Reconnecting uses the same deadline, so further connections cannot stretch the caller's
    // time-out.
    auto connectInLine = [&] {
        socket_ = make<ANTCPSocket>(weakSelf<ANDataDispatcher>());
        if (socket_->connect(destinationHost_, destinationPort_, true, deadline)) return true;
        socket_->close();
        socket_.reset();
        return false;
    };
    // Connecting comes before the hits are queued, so a failure leaves nothing to clear and
    // returns without calling the delegate.
    if (!connectInLine()) {
        sendingSynchronously_ = false;
        zlog("connect failed");
        return false;
    }
    sequentialRequests_ = 0;
    hitsDispatched_ = 0;
    pendingHits_.insert(pendingHits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    const size_t handed = pendingHits_.size();
    if (handed == 0) {
        sendingSynchronously_ = false;
        finishDispatch();
        return true;
    }

    constructRequest();
    responseParser_.reset();
    if (dryRun_) {
        while (!pendingHits_.empty() && hitsDispatched_ < MaxHitsPerBatch) reportHitDispatched();
    } else if (socket_->send(pendingRequest_.data(), pendingRequest_.size()) >= 0) {
        unsigned acknowledgedBeforeBatch = 0;
        while (hitsDispatched_ < handed && Steady::now() < deadline && !responseParser_.failed()) {
            // Waits in slices of at most 0.1 s, or less near the end: with 0.03 s left it waits
            // 0.03.
            double left = std::chrono::duration<double>(deadline - Steady::now()).count();
            if (!socket_->waitReadable(std::min(SynchronousPollInterval, left))) continue;
            char buffer[ReadBufferSize];
            ssize_t count = socket_->read(buffer, sizeof buffer);
            if (count <= 0) break;
            responseParser_.parseResponse(buffer, static_cast<size_t>(count));
            // One hit per connection without pipelining; the next goes once
            // this one's reply is whole.
            if (!pipelineMode_ && !pendingHits_.empty() && hitsDispatched_ > acknowledgedBeforeBatch) {
                acknowledgedBeforeBatch = hitsDispatched_;
                closeConnection();
                if (!connectInLine()) {
                    sendingSynchronously_ = false;
                    zlog("connect failed in loop");
                    finishDispatch();
                    return false;
                }
                constructRequest();
                responseParser_.reset();
                if (socket_->send(pendingRequest_.data(), pendingRequest_.size()) < 0) zlog("error on send in loop");
            }
        }
    }
    sendingSynchronously_ = false;
    // Worked out before finishDispatch(), because a delegate that starts a new dispatch there
    // would set hitsDispatched_ back to 0.
    bool allAcknowledged = hitsDispatched_ == handed;
    finishDispatch();
    return allAcknowledged;
}

} // namespace zd
