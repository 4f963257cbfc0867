/*
 * Loads one HTTP request on a run loop, follows redirects and reports the outcome to a weakly held
 * delegate. start() sets the timers and opens a stream; its events lead through the response head
 * to the body and then to the end, and a redirect swaps in a new stream on the way. Success,
 * failure and cancellation set done_, which late events and timers check before acting. The
 * delegate may cancel from inside a callback, so the code looks at done_ again before it goes on
 * after one.
 */
#include "platform/net/URLConnection.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPStream.h"

#include <charconv>

namespace zd {

namespace {

constexpr int MaxRedirects = 16;

Error urlError(std::int64_t code, std::string description) {
    return Error::withDescription(NSURLErrorDomain, code, std::move(description));
}

// The stream's own failure, in the terms callers of URL loading know.
Error translate(const Error& streamError) {
    // Stays in force for errors from another domain and for stream failures with no case below.
    std::int64_t code = NSURLErrorUnknown;
    if (streamError.domain() == HTTPStreamErrorDomain) {
        switch (static_cast<HTTPStreamErrorKind>(streamError.code())) {
        case HTTPStreamErrorKind::HostNotFound: code = NSURLErrorCannotFindHost; break;
        case HTTPStreamErrorKind::CannotConnect:
        case HTTPStreamErrorKind::ProxyFailed: code = NSURLErrorCannotConnectToHost; break;
        case HTTPStreamErrorKind::ConnectionLost: code = NSURLErrorNetworkConnectionLost; break;
        case HTTPStreamErrorKind::SecureConnectionFailed: code = NSURLErrorSecureConnectionFailed; break;
        case HTTPStreamErrorKind::TimedOut: code = NSURLErrorTimedOut; break;
        default: break;
        }
    }
    Error error = urlError(code, streamError.localizedDescription());
    // Keeps the stream's own error within reach, since several kinds can share one code: a failed
    // proxy and a refused connection look alike from outside.
    error.setUnderlyingError(streamError);
    return error;
}

// Other 3xx answers, such as 304, are delivered as ordinary responses.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// Answers -1 when the length is missing or unusable. The whole value must be one non-negative
// number: "42" gives 42, while "42, 42", " 42" and a number too large for 64 bits give -1.
std::int64_t HTTPURLResponse::expectedContentLength() const {
    const std::optional<std::string> text = headers_.value("Content-Length");
    if (!text) return -1;
    std::int64_t length = -1;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (ec != std::errc() || end != text->data() + text->size() || length < 0) return -1;
    return length;
}

URLConnection::URLConnection(URLRequest request, Weak<URLConnectionDelegate> delegate)
    : original_(request), current_(std::move(request)), delegate_(std::move(delegate)) {}

// Ends the stream and the timers without a word to the delegate.
URLConnection::~URLConnection() {
    stopStream();
    endDeadline();
}

void URLConnection::start(std::string_view mode) {
    // A second call does nothing while a stream is open, and a finished or cancelled connection
    // cannot be started again.
    if (stream_ || done_) return;
    mode_ = mode;
    if (current_.url.scheme() != "http" && current_.url.scheme() != "https") {
        // Reported from the loop, as every other outcome is.
        RunLoop::current().perform([weak = weakSelf<URLConnection>()] {
            if (auto self = weak.lock(); self && !self->done_)
                self->fail(urlError(NSURLErrorUnsupportedURL, "unsupported URL"));
        }, mode_);
        return;
    }
    if (current_.deadlineInterval > 0) {
        // The callbacks hold the connection weakly, so a waiting timer does not keep it alive.
        // This timer is set once and no event moves it, so it limits the whole load, redirects
        // included.
        deadline_ = make<Timer>(current_.deadlineInterval, false, [weak = weakSelf<URLConnection>()](Timer&) {
            if (auto self = weak.lock(); self && !self->done_)
                self->fail(urlError(NSURLErrorTimedOut, "the request took longer than it may"));
        });
        RunLoop::current().addTimer(deadline_, mode_);
    }
    watchForStalls();
    open();
}

// Needs both a minimum rate and an interval; without either, no watch is set up.
void URLConnection::watchForStalls() {
    if (current_.minimumBytesPerSecond <= 0 || current_.stallInterval <= 0) return;
    stallWatch_ = make<Timer>(current_.stallInterval, true, [weak = weakSelf<URLConnection>()](Timer&) {
        if (auto self = weak.lock(); self && !self->done_) self->checkProgress();
    });
    RunLoop::current().addTimer(stallWatch_, mode_);
}

// Runs once per interval and compares the bytes moved since the last run, in both directions, with
// the required amount. At 100 bytes a second over 5 seconds, 499 bytes fail and 500 pass.
void URLConnection::checkProgress() {
    const std::uint64_t sent = stream_ ? stream_->bodyBytesWritten() : 0;
    // Guards the unsigned subtraction: with a lower count than last time the difference would wrap
    // to a huge number.
    std::uint64_t moved = bytesMovedSinceCheck_ + (sent > bytesSentAtCheck_ ? sent - bytesSentAtCheck_ : 0);
    bytesMovedSinceCheck_ = 0;
    bytesSentAtCheck_ = sent;
    if (static_cast<double>(moved) < current_.minimumBytesPerSecond * current_.stallInterval)
        fail(urlError(NSURLErrorTimedOut, "the load made too little progress"));
}

// Setting done_ first makes events and timers already on their way do nothing. The delegate is not
// told.
void URLConnection::cancel() {
    done_ = true;
    stopStream();
    endDeadline();
}

// Ends the two timers that span the whole load. stopStream() leaves them alone, because it also
// runs between redirects.
void URLConnection::endDeadline() {
    if (deadline_) deadline_->invalidate();
    deadline_.reset();
    if (stallWatch_) stallWatch_->invalidate();
    stallWatch_.reset();
}

// Builds the message from current_ and starts a fresh stream for it; used for the first request
// and again for each redirect followed.
void URLConnection::open() {
    HTTPMessage message = HTTPMessage::request(current_.method, current_.url);
    for (const auto& field : current_.headers.fields()) message.headers().add(field.first, field.second);
    // A Cookie header set by the caller wins over the shared storage. Otherwise the cookies are
    // joined as "a=1; b=2".
    if (current_.shouldHandleCookies && !message.headers().contains("Cookie")) {
        std::string cookies;
        for (const HTTPCookie& cookie : HTTPCookieStorage::shared().cookiesForURL(current_.url)) {
            if (!cookies.empty()) cookies += "; ";
            cookies += cookie.name() + "=" + cookie.value();
        }
        if (!cookies.empty()) message.setHeader("Cookie", std::move(cookies));
    }
    stream_ = current_.body ? make<HTTPStream>(std::move(message), current_.body) : make<HTTPStream>(std::move(message));
    // These counts belong to one stream, and the new one starts from zero.
    bytesSent_ = 0;
    bytesSentAtCheck_ = 0;
    stream_->setClient([weak = weakSelf<URLConnection>()](HTTPStream::Event event) {
        if (auto self = weak.lock()) self->onEvent(static_cast<int>(event));
    });
    stream_->schedule(RunLoop::current(), mode_);
    restartTimeout();
    if (!stream_->open()) fail(translate(stream_->error().value_or(Error(HTTPStreamErrorDomain, 1))));
}

// Measures silence, not total time: each event handled pushes the moment of failure back by the
// full interval. Zero or less turns it off.
void URLConnection::restartTimeout() {
    if (current_.timeoutInterval <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(current_.timeoutInterval));
    // A live timer is moved rather than replaced, which spares making a new one for every event.
    if (timeout_ && timeout_->isValid()) {
        timeout_->setFireDate(deadline);
        return;
    }
    timeout_ = make<Timer>(current_.timeoutInterval, false, [weak = weakSelf<URLConnection>()](Timer&) {
        if (auto self = weak.lock(); self && !self->done_) self->fail(urlError(NSURLErrorTimedOut, "the request timed out"));
    });
    RunLoop::current().addTimer(timeout_, mode_);
}

// Drops the stream and its silence timer. Calling it again is harmless, since both are tested
// first.
void URLConnection::stopStream() {
    if (timeout_) {
        timeout_->invalidate();
        timeout_.reset();
    }
    if (stream_) {
        // The client goes first, so that closing the stream cannot call back into this connection.
        stream_->setClient(nullptr);
        stream_->close();
        stream_.reset();
    }
}

void URLConnection::onEvent(int raw) {
    if (done_ || !stream_) return;
    // A delegate may release the last outside reference during a callback; this one holds the
    // object until the event is handled.
    const Ref<URLConnection> keepAlive = self<URLConnection>();
    restartTimeout();
    switch (static_cast<HTTPStream::Event>(raw)) {
    case HTTPStream::Event::OpenCompleted: return;
    case HTTPStream::Event::HasBytesAvailable:
        if (!responseDelivered_ && stream_->responseHead()) headComplete();
        // After a followed redirect the response is still undelivered, so the new stream is not
        // read on the old one's event.
        if (!done_ && responseDelivered_) readBody();
        return;
    case HTTPStream::Event::ErrorOccurred: fail(translate(stream_->error().value_or(Error(HTTPStreamErrorDomain, 1)))); return;
    case HTTPStream::Event::EndEncountered:
        if (!responseDelivered_ && stream_->responseHead()) headComplete();
        if (done_ || !stream_) return;
        readBody();
        if (!done_) finish();
        return;
    }
}

// Handles the finished response head: reports upload progress, stores cookies, then either follows
// a redirect or hands the response to the delegate.
void URLConnection::headComplete() {
    const HTTPMessage& head = *stream_->responseHead();
    if (current_.body) {
        const auto written = static_cast<std::int64_t>(stream_->bodyBytesWritten());
        if (written > bytesSent_) {
            const std::int64_t step = written - bytesSent_;
            bytesSent_ = written;
            if (auto delegate = delegate_.lock())
                delegate->connectionDidSendBodyData(*this, step, written, static_cast<std::int64_t>(current_.body->size()));
            // The delegate may have cancelled, which closes the stream the head came from.
            if (done_) return;
        }
    }
    // Happens before the redirect is considered, so that cookies set by a redirecting answer can
    // already go out with the next request.
    if (current_.shouldHandleCookies)
        HTTPCookieStorage::shared().setCookies(HTTPCookie::cookiesFromHeaders(head.headers(), current_.url));
    auto response = make<HTTPURLResponse>(current_.url, head.statusCode(), head.headers());

    if (isRedirect(head.statusCode())) {
        const std::optional<std::string> location = head.header("Location");
        // A missing or unusable Location, or one leading to another scheme, makes the answer an
        // ordinary response.
        const std::optional<URL> target = location ? current_.url.resolve(*location) : std::nullopt;
        if (target && (target->scheme() == "http" || target->scheme() == "https")) {
            // open() leaves this count alone, so it covers the whole chain and stops servers that
            // redirect to each other in a loop.
            if (++redirects_ > MaxRedirects) {
                fail(urlError(NSURLErrorHTTPTooManyRedirects, "too many redirects"));
                return;
            }
            URLRequest next = current_;
            next.url = *target;
            // 307 and 308 repeat the request with its method and body. After 301, 302 or 303 a
            // POST becomes a GET, and the headers describing the lost body go with it.
            const bool keepsMethod = head.statusCode() == 307 || head.statusCode() == 308;
            if (!keepsMethod && next.method != "GET" && next.method != "HEAD") {
                next.method = "GET";
                next.body.reset();
                next.headers.remove("Content-Type");
                next.headers.remove("Content-Length");
            }
            // The old cookies were chosen for the old URL; open() picks new ones for the target.
            next.headers.remove("Cookie");
            // Credentials meant for one origin never travel to another.
            if (!current_.url.isSameOrigin(*target)) next.headers.remove("Authorization");
            // With no delegate left, the redirect is followed as prepared. A delegate may change
            // the request or refuse it by returning nothing.
            std::optional<URLRequest> chosen = next;
            if (auto delegate = delegate_.lock()) chosen = delegate->connectionWillSendRequest(*this, std::move(next), *response);
            if (done_) return;
            if (chosen) {
                // The old stream must be shut down before open() puts the new one in its place.
                stopStream();
                current_ = std::move(*chosen);
                open();
                return;
            }
            // Refused: the redirect itself is the answer.
        }
    }
    // Set before the callback, and from here on body data may be read and passed along.
    responseDelivered_ = true;
    if (auto delegate = delegate_.lock()) delegate->connectionDidReceiveResponse(*this, response);
}

// Drains what the stream has ready and stops at the first empty read. The span points into a local
// buffer, so a delegate that wants the data later must copy it.
void URLConnection::readBody() {
    std::uint8_t buffer[16384];
    // Both are tested on every pass because the delegate can cancel between two chunks, which
    // clears the stream.
    while (!done_ && stream_) {
        const size_t count = stream_->read(buffer, sizeof buffer);
        if (count == 0) return;
        bytesMovedSinceCheck_ += count;
        if (auto delegate = delegate_.lock()) delegate->connectionDidReceiveData(*this, std::span(buffer, count));
    }
}

void URLConnection::finish() {
    // The state is settled before the delegate hears of it, so a cancel() from inside the callback
    // finds nothing left to stop.
    done_ = true;
    stopStream();
    endDeadline();
    if (auto delegate = delegate_.lock()) delegate->connectionDidFinishLoading(*this);
}

void URLConnection::fail(const Error& error) {
    // Closes the load in the same order as finish(), so no second outcome can follow the error,
    // even if a timer is already due.
    done_ = true;
    stopStream();
    endDeadline();
    if (auto delegate = delegate_.lock()) delegate->connectionDidFailWithError(*this, error);
}

} // namespace zd
