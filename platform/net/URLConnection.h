// URLConnection: one asynchronous URL load on the current run loop, the way
// the UI foundation's loader and the ads fetch images and small documents.
//
// The caller fills a URLRequest, makes a connection with a delegate (never
// owned) and starts it; the delegate hears, on the loop that started it,
// each redirect (it may follow, change or refuse it: a refused redirect is
// delivered as the final response), the response with its status and every
// header field, the body in pieces, upload progress, and then exactly one
// of didFinishLoading or didFailWithError, unless the connection was
// cancelled first. Failures are errors of NSURLErrorDomain. Cookies come
// from and go to the shared cookie store; certificates are always verified.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zd {

class HTTPStream;
class Timer;

// Further codes of NSURLErrorDomain the connection reports.
inline constexpr std::int64_t NSURLErrorUnknown = -1;
inline constexpr std::int64_t NSURLErrorCancelled = -999;
inline constexpr std::int64_t NSURLErrorBadURL = -1000;
inline constexpr std::int64_t NSURLErrorUnsupportedURL = -1002;
inline constexpr std::int64_t NSURLErrorCannotConnectToHost = -1004;
inline constexpr std::int64_t NSURLErrorNetworkConnectionLost = -1005;
inline constexpr std::int64_t NSURLErrorHTTPTooManyRedirects = -1007;
inline constexpr std::int64_t NSURLErrorBadServerResponse = -1011;
inline constexpr std::int64_t NSURLErrorSecureConnectionFailed = -1200;
inline constexpr std::int64_t NSURLErrorDataLengthExceedsMaximum = -1103;

struct URLRequest {
    URL url;
    std::string method = "GET";
    HTTPHeaders headers;
    std::shared_ptr<const Data> body;
    // Seconds without any progress before the load fails with NSURLErrorTimedOut.
    double timeoutInterval = 60;
    // Seconds the whole load may take, redirects included, however steadily
    // bytes arrive; then it fails with NSURLErrorTimedOut. 0: no such limit.
    double deadlineInterval = 0;
    // A load that moves fewer than minimumBytesPerSecond on average over any
    // stallInterval seconds (received and sent, the wait for the reply
    // included) fails with NSURLErrorTimedOut: a host that drips bytes just
    // often enough to beat timeoutInterval still lets go. 0: no floor.
    double minimumBytesPerSecond = 0;
    double stallInterval = 0;
    bool shouldHandleCookies = true;
};

class HTTPURLResponse : public Object {
public:
    HTTPURLResponse(URL url, int statusCode, HTTPHeaders headers)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

    const URL& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaders& allHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const { return headers_.value(name); }
    // The announced Content-Length, or -1 when there is none or it is not a number.
    std::int64_t expectedContentLength() const;

private:
    URL url_;
    int statusCode_;
    HTTPHeaders headers_;
};

class URLConnection;

class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    // The request to send instead of following `redirect`, or nullopt to
    // refuse it. The default follows.
    virtual std::optional<URLRequest> connectionWillSendRequest(URLConnection&, URLRequest request,
                                                                const HTTPURLResponse& /*redirect*/) {
        return request;
    }
    virtual void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>&) {}
    virtual void connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t>) {}
    virtual void connectionDidSendBodyData(URLConnection&, std::int64_t /*bytesWritten*/,
                                           std::int64_t /*totalBytesWritten*/, std::int64_t /*totalExpected*/) {}
    virtual void connectionDidFinishLoading(URLConnection&) {}
    virtual void connectionDidFailWithError(URLConnection&, const Error&) {}
};

class URLConnection : public Object {
public:
    URLConnection(URLRequest request, Weak<URLConnectionDelegate> delegate);
    ~URLConnection() override;

    // Starts the load on the current thread's run loop, in the mode given (a
    // synchronous load runs the loop in a private mode of its own).
    void start(std::string_view mode = "default");
    // Stops the load; the delegate hears nothing more.
    void cancel();

    const URLRequest& originalRequest() const { return original_; }
    const URLRequest& currentRequest() const { return current_; }

private:
    void open();
    void onEvent(int event);
    void headComplete();
    void readBody();
    void finish();
    void fail(const Error& error);
    void restartTimeout();
    void stopStream();
    void endDeadline();
    void watchForStalls();
    void checkProgress();

    URLRequest original_;
    URLRequest current_;
    Weak<URLConnectionDelegate> delegate_;
    Ref<HTTPStream> stream_;
    Ref<Timer> timeout_;
    Ref<Timer> deadline_;
    Ref<Timer> stallWatch_;
    // Bytes received, and sent (as the stream counts them), since the stall
    // watch last looked.
    std::uint64_t bytesMovedSinceCheck_ = 0;
    std::uint64_t bytesSentAtCheck_ = 0;
    std::int64_t bytesSent_ = 0;
    int redirects_ = 0;
    bool responseDelivered_ = false;
    bool done_ = false;
    std::string mode_;
};

} // namespace zd
