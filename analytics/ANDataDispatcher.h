// ANDataDispatcher: delivers stored hits to the analytics collector.
//
// It writes the HTTP requests itself on a connection of its own
// (ANTCPSocket), up to 30 requests pipelined per batch and up to 5 batches
// per dispatch, reads the replies with ANHTTPResponseParser and tells its
// delegate of each acknowledged hit, so the tracker can delete it. A
// collector that does not keep connections alive turns pipelining off for
// good; after a 500 or 503 the next dispatch waits a random part of a
// doubling interval (2 s up to 256 s). A dispatch whose collector has not
// answered a batch within responseTimeout() of sending it ends, its hits
// still stored, however many bytes trickled in meanwhile. The
// asynchronous mode runs on the run loop it was started from; the
// synchronous mode blocks its thread until every hit was acknowledged or
// the deadline passed. In dry run the connection is still made, but the
// hits are acknowledged without being sent.
#pragma once

#include "analytics/ANErrors.h"
#include "analytics/ANEvent.h"
#include "analytics/ANHTTPResponseParser.h"
#include "analytics/ANTCPSocket.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <deque>
#include <string>
#include <vector>

namespace zd {

class ANDataDispatcher;
class Timer;

class ANDataDispatcherDelegate {
public:
    virtual ~ANDataDispatcherDelegate() = default;
    // The collector acknowledged this hit.
    virtual void dataDispatcherDispatched(ANDataDispatcher&, const ANHit&) {}
    // The dispatch is over; hits not acknowledged stay stored.
    virtual void dataDispatcherDidComplete(ANDataDispatcher&) {}
};

class ANDataDispatcher : public Object, public ANTCPSocketDelegate, public ANHTTPResponseParser::Delegate {
public:
    static constexpr size_t MaxHitsPerBatch = 30;
    static constexpr unsigned MaxBatchesPerDispatch = 5;
    // Longer hits are sent as a POST with the query as the body.
    static constexpr size_t MaxGetHitLength = 2036;
    static constexpr double InitialRetryInterval = 2.0;
    static constexpr double MaxRetryInterval = 256.0;
    static constexpr size_t ReadBufferSize = 1024;
    static constexpr double SynchronousPollInterval = 0.1;
    static constexpr double DefaultResponseTimeout = 20.0;

    ANDataDispatcher(Weak<ANDataDispatcherDelegate> delegate, const std::string& product, const std::string& version);
    ~ANDataDispatcher() override;

    // Starts an asynchronous dispatch; does nothing while one is running.
    void dispatchHits(std::vector<ANHit> hits);
    // True when every hit was acknowledged before the time-out (seconds).
    bool dispatchHitsSynchronously(std::vector<ANHit> hits, double timeout);
    // Ends the running dispatch (the delegate hears of its end).
    void cancelDispatch();
    bool isBusy() const;

    // The request text of one hit, with its queue time added now.
    std::string constructRequestFromHit(const ANHit& hit) const;

    const std::string& destinationHost() const { return destinationHost_; }
    void setDestinationHost(std::string host) { destinationHost_ = std::move(host); }
    int destinationPort() const { return destinationPort_; }
    void setDestinationPort(int port) { destinationPort_ = port; }
    bool pipelineMode() const { return pipelineMode_; }
    void setPipelineMode(bool pipeline) { pipelineMode_ = pipeline; }
    bool dryRun() const { return dryRun_; }
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    void setDebug(bool debug) { debug_ = debug; }
    const std::string& userAgent() const { return userAgent_; }

    void setRandomSource(ANRandomSource random) { random_ = std::move(random); }
    double responseTimeout() const { return responseTimeout_; }
    void setResponseTimeout(double seconds) { responseTimeout_ = seconds; }

    int lastStatusCode() const { return lastStatusCode_; }
    double retryInterval() const { return retryInterval_; }
    // When a dispatch that backs off sends its first batch (on the
    // application's clock); nullopt when none is waiting.
    std::optional<Date> deferredSendDate() const { return deferredSendDate_; }

    // ANTCPSocketDelegate
    void socketConnectDidSucceed(ANTCPSocket& socket) override;
    void socketConnectDidFail(ANTCPSocket& socket) override;
    void socketBecameReadable(ANTCPSocket& socket) override;
    // ANHTTPResponseParser::Delegate
    void responseParsed(bool persistentConnection) override;
    void parseError(int statusCode) override;

private:
    void constructRequest();
    void dispatchPendingHits();
    void sendData();
    void reportHitDispatched();
    void armResponseTimer();
    void closeConnection();
    void finishDispatch();

    Weak<ANDataDispatcherDelegate> delegate_;
    Ref<ANTCPSocket> socket_;
    std::string destinationHost_;
    int destinationPort_ = 80;
    bool pipelineMode_ = true;
    std::deque<ANHit> pendingHits_;
    std::string pendingRequest_;
    unsigned hitsDispatched_ = 0;
    ANHTTPResponseParser responseParser_;
    std::string userAgent_;
    unsigned sequentialRequests_ = 0;
    int lastStatusCode_ = 0;
    double retryInterval_ = InitialRetryInterval;
    bool dryRun_ = false;
    bool sendingSynchronously_ = false;
    bool debug_ = false;
    ANRandomSource random_ = ANSystemRandomSource();
    double responseTimeout_ = DefaultResponseTimeout;
    Ref<Timer> deferredSend_;
    std::optional<Date> deferredSendDate_;
    Ref<Timer> responseTimer_;
};

} // namespace zd
