// The interfaces through which a request reports: NKHTTPRequestDelegate for
// its events, NKProgressDelegate for progress indicators and queues.
//
// Every call arrives on the main thread, in the order the events happened:
// started, headers received, then finished or failed. A request holds its
// delegate and progress delegates weakly; one that has gone away, or was
// cleared before a queued call ran, hears nothing. Each method has an empty
// default, so an implementer overrides only what it needs.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>

namespace zd {

class NKHTTPRequest;

class NKHTTPRequestDelegate {
public:
    virtual ~NKHTTPRequestDelegate() = default;

    virtual void requestStarted(NKHTTPRequest& request) { (void)request; }
    virtual void requestReceivedResponseHeaders(NKHTTPRequest& request) { (void)request; }
    virtual void requestFinished(NKHTTPRequest& request) { (void)request; }
    virtual void requestFailed(NKHTTPRequest& request) { (void)request; }
    // Only through a request's didReceiveDataSelector: the delegate then
    // takes the body itself and the request keeps none of it.
    virtual void requestDidReceiveData(NKHTTPRequest& request, const Data& data) {
        (void)request;
        (void)data;
    }
};

// A progress indicator (setProgress) or a queue that adds up byte counts.
// Amounts are signed: a request that sends its body again takes back what
// it reported.
class NKProgressDelegate {
public:
    virtual ~NKProgressDelegate() = default;

    virtual void setProgress(float progress) { (void)progress; }
    virtual void requestDidSendBytes(NKHTTPRequest& request, std::int64_t bytes) {
        (void)request;
        (void)bytes;
    }
    virtual void requestDidReceiveBytes(NKHTTPRequest& request, std::int64_t bytes) {
        (void)request;
        (void)bytes;
    }
    virtual void requestIncrementUploadSizeBy(NKHTTPRequest& request, std::int64_t bytes) {
        (void)request;
        (void)bytes;
    }
    virtual void requestIncrementDownloadSizeBy(NKHTTPRequest& request, std::int64_t bytes) {
        (void)request;
        (void)bytes;
    }
};

} // namespace zd
