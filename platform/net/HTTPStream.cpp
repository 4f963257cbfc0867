#include "platform/net/HTTPStream.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/detail/HTTPStreamImpl.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace zd {

namespace {

Error streamError(HTTPStreamErrorKind kind, std::string description, long curlCode = 0) {
    Dictionary info;
    info.set(Error::LocalizedDescriptionKey, std::move(description));
    if (curlCode != 0) info.set("CurlCode", curlCode);
    return Error(HTTPStreamErrorDomain, static_cast<int>(kind), std::move(info));
}

HTTPStreamErrorKind kindOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return HTTPStreamErrorKind::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return HTTPStreamErrorKind::CannotConnect;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return HTTPStreamErrorKind::ProxyFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        return HTTPStreamErrorKind::ConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return HTTPStreamErrorKind::SecureConnectionFailed;
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return HTTPStreamErrorKind::BodyUnreadable;
    case CURLE_OPERATION_TIMEDOUT:
        return HTTPStreamErrorKind::TimedOut;
    default:
        return HTTPStreamErrorKind::Other;
    }
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A token of HTTP: letters, digits and !#$%&'*+-.^_`|~, at least one.
bool isToken(std::string_view text) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               marks.find(c) != std::string_view::npos;
    });
}

} // namespace

// Body, head and data callbacks: they run inside curl, so they only record,
// and nothing they throw may unwind through curl: a failure ends the transfer.

size_t HTTPStream::Impl::onHeader(char* data, size_t size, size_t count, void* userp) {
    try {
        return readHeaderLine(data, size, count, userp);
    } catch (...) {
        return 0;
    }
}

size_t HTTPStream::Impl::onWrite(char* data, size_t size, size_t count, void* userp) {
    try {
        return takeBodyBytes(data, size, count, userp);
    } catch (...) {
        return 0;
    }
}

size_t HTTPStream::Impl::readHeaderLine(char* data, size_t size, size_t count, void* userp) {
    auto* self = static_cast<Impl*>(userp);
    size_t length = size * count;
    self->replyBytesArrived = true;
    if (self->head) return length; // trailers of a chunked body
    std::optional<HTTPMessage> head = self->headReader.takeLine(std::string_view(data, length));
    if (!head) return length;
    self->head = std::move(head);
    long connects = 0;
    curl_easy_getinfo(self->easy, CURLINFO_NUM_CONNECTS, &connects);
    self->connectionReused = connects == 0;
    // Only a complete head the policy accepts lets the connection serve again.
    if (!self->forbidReuse && (!self->reusePolicy || self->reusePolicy(*self->head)))
        curl_easy_setopt(self->easy, CURLOPT_FORBID_REUSE, 0L);
    self->headEventPending = true;
    self->markDirty();
    return length;
}

size_t HTTPStream::Impl::takeBodyBytes(char* data, size_t size, size_t count, void* userp) {
    auto* self = static_cast<Impl*>(userp);
    size_t length = size * count;
    self->replyBytesArrived = true;
    if (self->receivedOffset > 0 && self->receivedOffset >= self->received.size() / 2) {
        self->received.erase(0, self->receivedOffset);
        self->receivedOffset = 0;
    }
    self->received.append(data, length);
    self->markDirty();
    return length;
}

size_t HTTPStream::Impl::onRead(char* buffer, size_t size, size_t count, void* userp) {
    auto* self = static_cast<Impl*>(userp);
    size_t capacity = size * count;
    if (!self->body) return 0;
    // Never past the measured size: bytes beyond the length would reach the
    // server as a request of their own.
    std::uint64_t left = self->bodySize - std::min(self->bodyOffset, self->bodySize);
    size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(left, capacity));
    if (wanted == 0) return 0;
    long n = 0;
    try {
        n = self->body->read(reinterpret_cast<std::uint8_t*>(buffer), wanted);
    } catch (...) {
        return CURL_READFUNC_ABORT;
    }
    // A body that ends before its announced length cannot be sent whole.
    if (n <= 0) return CURL_READFUNC_ABORT;
    size_t produced = std::min(static_cast<size_t>(n), wanted);
    self->bodyOffset += produced;
    self->bytesWritten += produced;
    return produced;
}

int HTTPStream::Impl::onSeek(void* userp, curl_off_t offset, int origin) {
    auto* self = static_cast<Impl*>(userp);
    // curl rewinds a body only to send it again; refusing ends the exchange
    // with an error instead of a second copy at the server.
    if (self->maxSends < 2) return CURL_SEEKFUNC_FAIL;
    if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
    if (self->body && !self->body->seek(static_cast<std::uint64_t>(offset))) return CURL_SEEKFUNC_FAIL;
    self->bodyOffset = static_cast<std::uint64_t>(offset);
    self->bytesWritten = self->bodyOffset;
    return CURL_SEEKFUNC_OK;
}

int HTTPStream::Impl::onPrerequest(void* userp, char*, char*, int, int) {
    auto* self = static_cast<Impl*>(userp);
    // curl asks before every time it sends the request, also before sending
    // it again on the next idle connection when a kept-alive one died: the
    // only place that sees each of them, whatever the body is read from.
    if (self->timesSent >= self->maxSends) {
        self->resendRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    ++self->timesSent;
    return CURL_PREREQFUNC_OK;
}

// Up to this size curl puts a body it holds in memory into the same write
// as the request's head.
constexpr std::uint64_t kWholeBodyLimit = 64 * 1024;

bool HTTPStream::Impl::readWholeBody() {
    // Read as curl asks, a body leaves in writes of its own after the head,
    // and the server reads the head, waits, then reads the body: a form
    // post costs a round of wake-ups more than it needs. A small body is
    // read here and handed to curl whole. Curl may then send it again on a
    // connection that died before answering without asking onSeek, so a
    // body that must not reach the server twice stays with the callbacks.
    sendsWholeBody = false;
    if (maxSends < 2 || bodySize == 0 || bodySize > kWholeBodyLimit) return true;
    wholeBody.resize(static_cast<size_t>(bodySize));
    size_t got = 0;
    while (got < wholeBody.size()) {
        long n = 0;
        try {
            n = body->read(reinterpret_cast<std::uint8_t*>(wholeBody.data()) + got, wholeBody.size() - got);
        } catch (...) {
            n = -1;
        }
        if (n <= 0) {
            std::optional<Error> cause = body->streamError();
            error = streamError(HTTPStreamErrorKind::BodyUnreadable,
                                cause ? cause->localizedDescription() : std::string("The request body could not be read"));
            return false;
        }
        got += std::min(static_cast<size_t>(n), wholeBody.size() - got);
    }
    sendsWholeBody = true;
    return true;
}

std::uint64_t HTTPStream::Impl::wholeBodyBytesSent() const {
    curl_off_t sent = 0;
    if (curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent) != CURLE_OK || sent < 0) return 0;
    return std::min(static_cast<std::uint64_t>(sent), bodySize);
}

bool HTTPStream::Impl::configure() {
    // The method goes into the request line as it stands: anything but a
    // token could end that line and start one of its own.
    if (!isToken(request.method())) {
        error = streamError(HTTPStreamErrorKind::Other, "The request method is not a valid HTTP token");
        return false;
    }
    if (body) {
        bodyOpen = body->open();
        std::optional<std::uint64_t> length = bodyOpen ? body->length() : std::nullopt;
        if (!length) {
            std::optional<Error> cause = body->streamError();
            error = streamError(HTTPStreamErrorKind::BodyUnreadable,
                                cause ? cause->localizedDescription() : std::string("The request body could not be read"));
            return false;
        }
        bodySize = *length;
        if (!readWholeBody()) return false;
    }

    {
        // A body of another length than the one announced would leave bytes
        // on the connection for the server to read as the next request, or
        // leave the server waiting for bytes that never come.
        if (std::optional<std::string> announced = request.headers().value("Content-Length")) {
            std::uint64_t length = 0;
            auto [end, ec] = std::from_chars(announced->data(), announced->data() + announced->size(), length);
            if (ec != std::errc() || end != announced->data() + announced->size() || length != bodySize) {
                error = streamError(HTTPStreamErrorKind::BodyUnreadable,
                                    format("The request body is %llu bytes, but its Content-Length says %s",
                                           static_cast<unsigned long long>(bodySize), announced->c_str()));
                return false;
            }
        }
    }

    bool fresh = false;
    easy = multi->takeEasyHandle(fresh);
    if (!easy) {
        error = streamError(HTTPStreamErrorKind::Other, "Unable to create a transfer");
        return false;
    }
    if (fresh) {
        // What every transfer shares. The engine follows redirects, keeps
        // cookies and inflates bodies itself.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::onRead);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Impl::onSeek);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::onPrerequest);
    }
    // Everything below is set on every transfer, so nothing of a spare
    // handle's last one carries over.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_URL, request.url().wireString().c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     request.version() == HTTPVersion::V1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

    const std::string& method = request.method();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    if (hasBody()) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
        if (sendsWholeBody) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, wholeBody.data());
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    bool hasContentType = false;
    for (const auto& [name, value] : request.headers().fields()) {
        // A line break in a field would start a header of its own choosing.
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
            zlog("HTTPStream: dropped a header field with a line break or a bad name");
            continue;
        }
        if (equalsIgnoringCase(name, "Content-Type")) hasContentType = true;
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    headerList = curl_slist_append(headerList, "Expect:");
    if (!hasContentType && (hasBody() || method == "POST")) headerList = curl_slist_append(headerList, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);

    if (proxy) {
        std::string address = proxy->host + ":" + std::to_string(proxy->port);
        curl_easy_setopt(easy, CURLOPT_PROXY, address.c_str());
        long type = proxy->type == Proxy::Type::SOCKS5   ? CURLPROXY_SOCKS5_HOSTNAME
                    : proxy->type == Proxy::Type::SOCKS4 ? CURLPROXY_SOCKS4A
                                                         : CURLPROXY_HTTP;
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, type);
    } else {
        // Empty means direct; it also keeps curl from reading proxies from
        // the environment behind the engine's back.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }

    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, tls.validatesCertificateChain ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, tls.validatesCertificateChain ? 2L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSLCERT, tls.clientCertificateFile.empty() ? nullptr : tls.clientCertificateFile.c_str());
    curl_easy_setopt(easy, CURLOPT_SSLKEY, tls.clientKeyFile.empty() ? nullptr : tls.clientKeyFile.c_str());

    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, forceNewConnection ? 1L : 0L);
    // Closed after the exchange until a complete head says otherwise: a
    // reply that ends early leaves a connection nobody can trust.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    constexpr long curlDefaultMaxAge = 118;
    // The age may come from a server's Keep-Alive header: bounded, it always fits.
    constexpr double longestMaxAge = 1e9;
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN,
                     maxIdleSeconds >= 1 ? static_cast<long>(std::min(maxIdleSeconds, longestMaxAge)) : curlDefaultMaxAge);
    return true;
}

void HTTPStream::Impl::detachFromCurl() {
    if (easy) {
        if (sendsWholeBody) bytesWritten = wholeBodyBytesSent();
        multi->remove(easy);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
        // A transfer cut short may leave state behind; only finished ones are kept.
        multi->recycleEasyHandle(easy, transferDone);
        easy = nullptr;
    }
    if (headerList) {
        curl_slist_free_all(headerList);
        headerList = nullptr;
    }
    if (body && bodyOpen) {
        body->close();
        bodyOpen = false;
    }
}

void HTTPStream::Impl::transferFinished(CURLcode code) {
    transferDone = true;
    result = code;
    if (!head && easy) {
        long connects = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        connectionReused = connects == 0;
    }
    // The connection is back in the multi handle's cache already; the easy
    // handle can go.
    detachFromCurl();
    markDirty();
}

void HTTPStream::Impl::markDirty() {
    if (multi && owner) multi->markDirty(weakOwner);
}

void HTTPStream::Impl::emit(Event event) {
    std::shared_ptr<const Client> handler = client;
    if (!handler || !*handler) return;
    try {
        (*handler)(event);
    } catch (const std::exception& e) {
        zlog("HTTPStream: the client threw: %s", e.what());
    } catch (...) {
        zlog("HTTPStream: the client threw");
    }
}

void HTTPStream::Impl::deliverEvents() {
    auto stillListening = [this] { return scheduled && status == Status::Open; };
    if (!stillListening()) return;
    if (openEventPending) {
        openEventPending = false;
        emit(Event::OpenCompleted);
    }
    while (stillListening() && (headEventPending || available() > 0)) {
        size_t before = available();
        headEventPending = false;
        emit(Event::HasBytesAvailable);
        // A client that takes nothing hears again when more arrives.
        if (available() == before && !headEventPending) break;
    }
    if (!stillListening() || !transferDone || available() > 0) return;
    if (result == CURLE_OK && head) {
        status = Status::AtEnd;
        emit(Event::EndEncountered);
        return;
    }
    if (result == CURLE_OK) {
        error = streamError(HTTPStreamErrorKind::ConnectionLost,
                            "The server closed the connection before the reply's headers were complete");
    } else if (resendRefused && result == CURLE_ABORTED_BY_CALLBACK) {
        error = streamError(HTTPStreamErrorKind::ConnectionLost,
                            "The connection was lost, and the request may not be sent again", result);
    } else {
        std::string text = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
        // curl tells a head past its size limit as running out of memory.
        if (result == CURLE_OUT_OF_MEMORY && !head) text = "The reply's header is larger than a header may be";
        error = streamError(kindOf(result), std::move(text), result);
    }
    status = Status::Error;
    emit(Event::ErrorOccurred);
}

// HTTPStream

HTTPStream::HTTPStream(HTTPMessage request) : impl_(std::make_unique<Impl>(std::move(request))) {
    impl_->owner = this;
}

HTTPStream::HTTPStream(HTTPMessage request, std::shared_ptr<const Data> body) : HTTPStream(std::move(request)) {
    if (body && !body->empty()) impl_->body = InputStream::withData(std::move(body));
}

HTTPStream::HTTPStream(HTTPMessage request, std::string bodyFilePath) : HTTPStream(std::move(request)) {
    impl_->body = InputStream::withFile(std::move(bodyFilePath));
}

HTTPStream::HTTPStream(HTTPMessage request, Ref<InputStream> body) : HTTPStream(std::move(request)) {
    impl_->body = std::move(body);
}

HTTPStream::~HTTPStream() {
    impl_->owner = nullptr;
    impl_->client = nullptr;
    auto multi = impl_->multi;
    if (!impl_->easy || !multi || multi->isDetached() || multi->isLoopThread()) {
        impl_->detachFromCurl();
        return;
    }
    // curl handles belong to their loop's thread: let it let go of them.
    multi->loop().perform(
        [impl = std::shared_ptr<Impl>(std::move(impl_))] { impl->detachFromCurl(); }, CommonModes);
}

const HTTPMessage& HTTPStream::request() const { return impl_->request; }

void HTTPStream::setProxy(std::optional<Proxy> proxy) { impl_->proxy = std::move(proxy); }
void HTTPStream::setTLSSettings(TLSSettings settings) { impl_->tls = std::move(settings); }
void HTTPStream::setShouldForceNewConnection(bool force) { impl_->forceNewConnection = force; }
void HTTPStream::setShouldForbidReuse(bool forbid) { impl_->forbidReuse = forbid; }
void HTTPStream::setReusePolicy(ReusePolicy policy) { impl_->reusePolicy = std::move(policy); }
void HTTPStream::setMaxIdleSeconds(double seconds) { impl_->maxIdleSeconds = seconds; }

void HTTPStream::setMaxSends(int sends) { impl_->maxSends = std::max(1, sends); }
void HTTPStream::setClient(Client client) {
    impl_->client = client ? std::make_shared<const Client>(std::move(client)) : nullptr;
}

void HTTPStream::schedule(RunLoop& loop, std::string_view mode) {
    Impl& d = *impl_;
    if (!d.multi) {
        if (&loop != &RunLoop::current()) throw std::logic_error("HTTPStream: schedule on the current thread's run loop");
        d.multi = detail::CurlMulti::forCurrentThread(mode);
        d.weakOwner = weakSelf<HTTPStream>();
    } else if (&loop != &d.multi->loop() || mode != d.multi->mode()) {
        throw std::logic_error("HTTPStream: a stream stays on the loop and mode it was first scheduled in");
    }
    if (d.scheduled) return;
    d.scheduled = true;
    if (d.paused && d.easy) curl_easy_pause(d.easy, CURLPAUSE_CONT);
    d.paused = false;
    if (d.status == Status::Open) {
        d.markDirty();
        d.multi->scheduleDispatch();
    }
}

void HTTPStream::unschedule() {
    Impl& d = *impl_;
    if (!d.scheduled) return;
    d.scheduled = false;
    if (d.easy && !d.transferDone && !d.paused) {
        curl_easy_pause(d.easy, CURLPAUSE_ALL);
        d.paused = true;
    }
}

bool HTTPStream::isScheduled() const { return impl_->scheduled; }

bool HTTPStream::open() {
    Impl& d = *impl_;
    if (d.status != Status::NotOpen) return false;
    if (!d.multi) throw std::logic_error("HTTPStream: schedule the stream before opening it");
    if (!d.configure() || !d.multi->add(d.easy)) {
        if (!d.error) d.error = streamError(HTTPStreamErrorKind::Other, "Unable to start the transfer");
        d.detachFromCurl();
        d.status = Status::Error;
        return false;
    }
    d.status = Status::Open;
    d.openEventPending = true;
    if (!d.scheduled) {
        curl_easy_pause(d.easy, CURLPAUSE_ALL);
        d.paused = true;
    }
    // The open event goes out from the loop with the transfer's first news.
    d.markDirty();
    if (d.scheduled) d.multi->startDueTransfers();
    return true;
}

void HTTPStream::close() {
    Impl& d = *impl_;
    if (d.status == Status::Closed) return;
    d.detachFromCurl();
    d.status = Status::Closed;
    d.client = nullptr;
}

HTTPStream::Status HTTPStream::status() const { return impl_->status; }
std::optional<Error> HTTPStream::error() const { return impl_->error; }

size_t HTTPStream::read(std::uint8_t* buffer, size_t capacity) {
    Impl& d = *impl_;
    size_t count = std::min(capacity, d.available());
    std::memcpy(buffer, d.received.data() + d.receivedOffset, count);
    d.receivedOffset += count;
    if (d.receivedOffset == d.received.size()) {
        d.received.clear();
        d.receivedOffset = 0;
    }
    return count;
}

bool HTTPStream::hasBytesAvailable() const { return impl_->available() > 0; }
const HTTPMessage* HTTPStream::responseHead() const { return impl_->head ? &*impl_->head : nullptr; }
std::uint64_t HTTPStream::bodyBytesWritten() const {
    return impl_->sendsWholeBody && impl_->easy ? impl_->wholeBodyBytesSent() : impl_->bytesWritten;
}
bool HTTPStream::connectionWasReused() const { return impl_->connectionReused; }
int HTTPStream::timesSent() const { return impl_->timesSent; }

bool HTTPStream::receivedReplyBytes() const { return impl_->replyBytesArrived; }

} // namespace zd
