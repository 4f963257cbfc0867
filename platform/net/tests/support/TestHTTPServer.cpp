/*
 * An HTTP or HTTPS server on the loopback address, run by one thread around poll(). Bytes read
 * from a client gather in its input buffer; each complete request is recorded and given to the
 * handler for its path, and the reply is queued as timed pieces that are written when they fall
 * due. That thread owns the connections until stop() has joined it. Routes, records and counters
 * are shared with the test's thread and guarded by the mutex. A byte in the wake pipe gets the
 * thread out of poll() when something is wanted at once.
 */
#include "platform/net/tests/support/TestHTTPServer.h"

#include "platform/net/tests/support/SelfSignedTLS.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zd::test {

using Clock = std::chrono::steady_clock;

namespace {

std::string reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // A code that isn't listed, such as 203, goes out with this plain word unless the reply brings
    // its own reason.
    default: return "Status";
    }
}

std::string gzipped(const std::string& data) {
    z_stream z{};
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip header
    // and trailer instead of its own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // One deflate() call has to finish the whole stream, so the buffer is sized for the worst case
    // beforehand and cut to the real length afterwards.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked only after deflateEnd(), so the stream's memory is released on failure too.
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

std::string hex(size_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%zx", n);
    return buffer;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

Reply Reply::text(std::string body, std::string contentType) {
    Reply reply;
    reply.body = std::move(body);
    reply.headers.set("Content-Type", std::move(contentType));
    return reply;
}

Reply Reply::redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.headers.set("Location", std::move(location));
    return reply;
}

struct TestHTTPServer::Impl {
    struct Piece {
        Clock::time_point at;
        std::string bytes;
        bool closeAfter = false;
    };

    struct Connection {
        int fd = -1;
        int id = 0;
        SSL* ssl = nullptr;
        bool handshaking = false;
        // Holds bytes not yet parsed, perhaps half a request or several. As long as anything is
        // left here, the connection doesn't count as idle.
        std::string in;
        // What is being sent now. The next pending piece moves in only once this is empty, so
        // pieces can't mix.
        std::string out;
        std::deque<Piece> pending;
        // Set when a reply is to stay out for good: input is still read but no longer parsed, and
        // the idle rules don't apply.
        bool silent = false;
        bool closing = false;
        // Marks the connection for closing at the end of the pass. It isn't removed on the spot
        // because run() pairs connections with poll entries by index.
        bool dead = false;
        std::optional<double> idleClose;
        Clock::time_point lastActivity = Clock::now();

        bool idle() const { return !silent && out.empty() && pending.empty() && in.empty(); }
    };

    Options options;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    int port = 0;
    SSL_CTX* tls = nullptr;
    std::thread thread;
    std::atomic<bool> stopping = false;
    std::atomic<bool> dropIdleRequested = false;
    int dropIdleServed = 0; // under mutex

    mutable std::mutex mutex;
    mutable std::condition_variable requestArrived;
    std::map<std::string, Handler> routes;
    Handler fallback;
    std::vector<RecordedRequest> records;
    int connectionsAccepted = 0;
    int connectionsOpen = 0;

    std::vector<std::unique_ptr<Connection>> connections;
    int nextConnectionId = 1;

    void start();
    void stop();
    void run();
    // Called from other threads. The pipe doesn't block, and a full one does no harm, since the
    // bytes already in it will end poll() anyway.
    void wake() const {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    }

    void acceptConnections();
    void readFrom(Connection& c);
    void writeTo(Connection& c);
    void processRequests(Connection& c);
    void queueReply(Connection& c, const RecordedRequest& request, const Reply& reply);
    void closeConnection(Connection& c);
};

void TestHTTPServer::Impl::start() {
    if (options.tls) tls = makeSelfSignedServerContext();
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname() then reads back, so several
    // servers can run side by side.
    address.sin_port = 0;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd, 64) != 0)
        throw std::runtime_error(std::string("test server: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // acceptConnections() calls accept until it fails, which on a blocking socket would hang the
    // thread.
    setNonBlocking(listenFd);
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("test server: pipe");
    // Started last because run() reads the sockets, the pipe and the TLS context without a lock.
    thread = std::thread([this] { run(); });
}

void TestHTTPServer::Impl::stop() {
    // The flag has to be set before the wake, or the thread could go back to sleep without seeing
    // it. Connections are closed only after the join, when nothing else touches them.
    stopping = true;
    wake();
    if (thread.joinable()) thread.join();
    for (auto& c : connections) closeConnection(*c);
    connections.clear();
    if (listenFd >= 0) ::close(listenFd);
    for (int fd : wakePipe)
        if (fd >= 0) ::close(fd);
    if (tls) SSL_CTX_free(tls);
}

void TestHTTPServer::Impl::run() {
    while (!stopping) {
        std::vector<pollfd> fds;
        // At the limit the listening entry becomes -1, which poll() ignores; otherwise a waiting
        // client would make poll() return at once, again and again. Such clients stay in the
        // system's queue until a place is free.
        bool mayAccept = options.maxOpenConnections <= 0 ||
                         connections.size() < static_cast<size_t>(options.maxOpenConnections);
        fds.push_back({mayAccept ? listenFd : -1, POLLIN, 0});
        fds.push_back({wakePipe[0], POLLIN, 0});
        Clock::time_point now = Clock::now();
        // The thread sleeps about one second at most, and less if a queued piece or an idle limit
        // falls due sooner.
        Clock::time_point wakeAt = now + std::chrono::seconds(1);
        for (auto& c : connections) {
            short events = POLLIN;
            if (!c->out.empty()) events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
            if (c->out.empty() && !c->pending.empty()) wakeAt = std::min(wakeAt, c->pending.front().at);
            if (c->idleClose && c->idle())
                wakeAt = std::min(wakeAt, c->lastActivity + std::chrono::duration_cast<Clock::duration>(
                                                                 std::chrono::duration<double>(*c->idleClose)));
        }
        // The conversion cuts off fractions, so 1 is added: 2.7 ms becomes 3, and the loop doesn't
        // wake just before the time and spin.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait) + 1));
        if (stopping) break;
        if (fds[1].revents) {
            char buffer[64];
            while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) acceptConnections();

        // Read and cleared in one step, so a request made from here on is kept for the next pass.
        bool dropIdle = dropIdleRequested.exchange(false);
        now = Clock::now();
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = *connections[i];
            // Entries 0 and 1 are the listener and the pipe, so connection 0 is entry 2.
            // Connections accepted in this pass sit at the end without an entry and get no events
            // until the next one.
            short revents = i + 2 < fds.size() && fds[i + 2].fd == c.fd ? fds[i + 2].revents : 0;
            if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
            if (!c.dead) processRequests(c);
            // Taken again because handlers may have run in between, and a reply without delay
            // should go out in this same pass.
            now = Clock::now();
            while (!c.dead && c.out.empty() && !c.pending.empty() && c.pending.front().at <= now) {
                Piece piece = std::move(c.pending.front());
                c.pending.pop_front();
                c.out = std::move(piece.bytes);
                c.closing = piece.closeAfter;
                writeTo(c);
            }
            if (!c.dead && !c.out.empty()) writeTo(c);
            if (!c.dead && c.closing && c.out.empty()) c.dead = true;
            if (!c.dead && c.idle() && c.idleClose &&
                now - c.lastActivity >= std::chrono::duration<double>(*c.idleClose))
                c.dead = true;
            if (!c.dead && dropIdle && c.idle()) c.dead = true;
        }
        for (auto& c : connections)
            if (c->dead) closeConnection(*c);
        std::erase_if(connections, [](const auto& c) { return c->fd < 0; });
        // Counted after the closing above, so a test waiting in dropIdleConnections() finds the
        // connections gone when it returns.
        if (dropIdle) {
            {
                std::lock_guard lock(mutex);
                ++dropIdleServed;
            }
            requestArrived.notify_all();
        }
    }
}

void TestHTTPServer::Impl::acceptConnections() {
    for (;;) {
        if (options.maxOpenConnections > 0 && connections.size() >= static_cast<size_t>(options.maxOpenConnections))
            return;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = nextConnectionId++;
        if (tls) {
            c->ssl = SSL_new(tls);
            SSL_set_fd(c->ssl, fd);
            SSL_set_accept_state(c->ssl);
            c->handshaking = true;
        }
        {
            std::lock_guard lock(mutex);
            ++connectionsAccepted;
            ++connectionsOpen;
        }
        connections.push_back(std::move(c));
    }
}

void TestHTTPServer::Impl::readFrom(Connection& c) {
    char buffer[16384];
    // Reads until nothing is left. With TLS this matters because decrypted bytes can wait inside
    // the SSL object, where poll() doesn't see them.
    for (;;) {
        if (c.ssl) {
            if (c.handshaking) {
                int r = SSL_do_handshake(c.ssl);
                if (r == 1) {
                    c.handshaking = false;
                } else {
                    int e = SSL_get_error(c.ssl, r);
                    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) c.dead = true;
                    // OpenSSL's error queue belongs to the thread, so an entry left by one
                    // connection would mislead SSL_get_error() for the next.
                    ERR_clear_error();
                    return;
                }
            }
            int n = SSL_read(c.ssl, buffer, sizeof buffer);
            if (n > 0) {
                c.in.append(buffer, static_cast<size_t>(n));
                c.lastActivity = Clock::now();
                continue;
            }
            int e = SSL_get_error(c.ssl, n);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) c.dead = true;
            ERR_clear_error();
            return;
        }
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            c.lastActivity = Clock::now();
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c.dead = true;
        return;
    }
}

void TestHTTPServer::Impl::writeTo(Connection& c) {
    while (!c.out.empty()) {
        ssize_t n;
        if (c.ssl) {
            if (c.handshaking) return;
            int r = SSL_write(c.ssl, c.out.data(), static_cast<int>(c.out.size()));
            if (r <= 0) {
                int e = SSL_get_error(c.ssl, r);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) c.dead = true;
                ERR_clear_error();
                return;
            }
            n = r;
        } else {
            // Without MSG_NOSIGNAL, a client that has hung up could end the whole test process
            // with SIGPIPE.
            n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.dead = true;
                return;
            }
        }
        // Either call may take only part of the bytes, so just those are removed and the rest is
        // tried again.
        c.out.erase(0, static_cast<size_t>(n));
        c.lastActivity = Clock::now();
    }
}

void TestHTTPServer::Impl::processRequests(Connection& c) {
    // Answers the complete requests in the buffer in order, so pipelining works. An incomplete one
    // leaves its bytes in place and is parsed again from its start when more arrive.
    while (!c.silent && !c.closing && !c.dead) {
        size_t headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) return;
        RecordedRequest request;
        request.connection = c.id;
        std::string_view head(c.in.data(), headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target /a?x=1, the
        // path /a and the query x=1. With fewer than two spaces the connection is dropped.
        size_t s1 = requestLine.find(' ');
        size_t s2 = requestLine.rfind(' ');
        if (s1 == std::string_view::npos || s2 == s1) {
            c.dead = true;
            return;
        }
        request.method = std::string(requestLine.substr(0, s1));
        request.target = std::string(requestLine.substr(s1 + 1, s2 - s1 - 1));
        request.version = std::string(requestLine.substr(s2 + 1));
        size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos) request.query = request.target.substr(question + 1);
        std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
        while (!rest.empty()) {
            size_t end = rest.find("\r\n");
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            request.headers.add(std::string(line.substr(0, colon)), std::string(value));
        }

        size_t consumed = headEnd + 4;
        if (auto te = request.headers.value("Transfer-Encoding"); te && strcasecmp(te->c_str(), "chunked") == 0) {
            // Counted from the start of the body, "5\r\nhello\r\n0\r\n\r\n" has its first line end
            // at 1, so the chunk needs 10 bytes and position moves to 10. The chunk of size 0 then
            // moves it to 15, where the next request starts.
            size_t position = consumed;
            std::string body;
            for (;;) {
                size_t sizeEnd = c.in.find("\r\n", position);
                if (sizeEnd == std::string::npos) return;
                size_t size = std::strtoul(c.in.c_str() + position, nullptr, 16);
                if (c.in.size() < sizeEnd + 2 + size + 2) return;
                body.append(c.in, sizeEnd + 2, size);
                position = sizeEnd + 2 + size + 2;
                if (size == 0) break;
            }
            request.body = std::move(body);
            consumed = position;
        } else if (auto length = request.headers.value("Content-Length")) {
            size_t size = std::strtoull(length->c_str(), nullptr, 10);
            if (c.in.size() < consumed + size) return;
            request.body = c.in.substr(consumed, size);
            consumed += size;
        }
        c.in.erase(0, consumed);

        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Recorded before the handler runs, so waitForRequests() can return while the reply is
            // still to come.
            records.push_back(request);
            auto it = routes.find(request.path);
            // Copied so that it can run outside the lock: a handler may then read the records
            // itself, and a test may replace the route meanwhile.
            handler = it != routes.end() ? it->second : fallback;
        }
        requestArrived.notify_all();
        Reply reply;
        if (handler) {
            // Runs on the server's only thread, so a slow handler holds up the other connections;
            // delays belong in the reply.
            reply = handler(request);
        } else {
            reply = Reply::text("not found");
            reply.status = 404;
        }
        queueReply(c, request, reply);
    }
}

void TestHTTPServer::Impl::queueReply(Connection& c, const RecordedRequest& request, const Reply& reply) {
    Clock::time_point base = Clock::now();
    // A pipelined reply starts no earlier than the last piece queued before it, which keeps
    // pending in order of time and replies in order of requests.
    if (!c.pending.empty()) base = std::max(base, c.pending.back().at);
    auto after = [](Clock::time_point t, double seconds) {
        return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    c.idleClose = reply.closeIdleAfter;

    if (reply.dropWithoutReply) {
        c.pending.push_back({after(base, reply.headerDelay), std::string(), true});
        c.closing = true;
        return;
    }
    if (!reply.raw.empty()) {
        c.pending.push_back({after(base, reply.headerDelay), reply.raw, true});
        c.closing = true;
        return;
    }
    if (reply.silent) {
        c.silent = true;
        return;
    }

    std::string body = reply.body;
    HTTPHeaders headers = reply.headers;
    if (reply.gzip) {
        body = gzipped(body);
        // The cut comes before Content-Length is worked out, so the length fits the shortened body
        // and only the gzip stream ends early.
        if (reply.truncateGzipTo) body.resize(std::min(body.size(), *reply.truncateGzipTo));
        headers.set("Content-Encoding", "gzip");
    }
    bool isHead = request.method == "HEAD";
    if (reply.chunked) {
        headers.set("Transfer-Encoding", "chunked");
    } else if (reply.contentLength && !headers.contains("Content-Length")) {
        // A Content-Length the handler set itself is kept, even if it doesn't match the body.
        headers.set("Content-Length", std::to_string(body.size()));
    }
    if (!reply.keepAlive) headers.set("Connection", "close");

    std::string connectionHeader = headers["Connection"];
    // HTTP/1.0 closes unless keep-alive is named; other versions stay open unless close is named.
    // The request is judged by the same rule below.
    bool replyKeepsAlive = reply.version == "HTTP/1.0" ? strcasestr(connectionHeader.c_str(), "keep-alive") != nullptr
                                                       : strcasestr(connectionHeader.c_str(), "close") == nullptr;
    std::string requestConnection = request.headers["Connection"];
    bool requestKeepsAlive = request.version == "HTTP/1.0"
                                 ? strcasestr(requestConnection.c_str(), "keep-alive") != nullptr
                                 : strcasestr(requestConnection.c_str(), "close") == nullptr;
    // Without chunks or a length, only the end of the connection tells the client where the body
    // stops. A HEAD reply has no body and needs no such mark.
    bool closeAfter = !replyKeepsAlive || !requestKeepsAlive || reply.closeAfterReply ||
                      (!reply.chunked && !reply.contentLength && !isHead);

    std::string headText = reply.version + " " + std::to_string(reply.status) + " " +
                           (reply.reason.empty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
    for (const auto& [name, value] : headers.fields()) headText += name + ": " + value + "\r\n";
    headText += "\r\n";

    // The framed body, in the pieces it is sent in.
    std::vector<std::string> pieces;
    if (!isHead) {
        size_t pieceSize = reply.pieceSize > 0 ? reply.pieceSize : std::max<size_t>(body.size(), 1);
        // A body of 10 bytes with a piece size of 4 gives pieces of 4, 4 and 2. When chunked, each
        // piece is a whole chunk with its size in hex.
        for (size_t offset = 0; offset < body.size(); offset += pieceSize) {
            std::string chunk = body.substr(offset, pieceSize);
            pieces.push_back(reply.chunked ? hex(chunk.size()) + "\r\n" + chunk + "\r\n" : chunk);
        }
        if (reply.chunked) {
            // An empty body still needs the closing chunk, so it gets a piece to hold it.
            // Otherwise the closing chunk rides on the last piece and costs no extra delay.
            if (pieces.empty()) pieces.emplace_back();
            pieces.back() += "0\r\n\r\n";
        }
    }
    if (reply.cutBodyAfter) {
        // The budget counts bytes as sent, chunk sizes included. Pieces of 4, 4 and 2 with a limit
        // of 5 become 4 and 1, and the empty third is removed. The headers are already built and
        // stay as they are, so the client can see that bytes are missing.
        size_t budget = *reply.cutBodyAfter;
        for (std::string& piece : pieces) {
            if (piece.size() > budget) piece.resize(budget);
            budget -= piece.size();
        }
        std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
        closeAfter = true;
    }

    Clock::time_point at = after(base, reply.headerDelay);
    if (reply.pieceDelay > 0) {
        c.pending.push_back({at, headText, false});
        for (std::string& piece : pieces) {
            at = after(at, reply.pieceDelay);
            c.pending.push_back({at, std::move(piece), false});
        }
    } else {
        std::string all = headText;
        for (const std::string& piece : pieces) all += piece;
        c.pending.push_back({at, std::move(all), false});
    }
    // The last entry carries the mark; with no body pieces left, that is the head itself.
    c.pending.back().closeAfter = closeAfter;
    if (closeAfter) c.closing = true;
}

void TestHTTPServer::Impl::closeConnection(Connection& c) {
    // A second call does nothing, so connectionsOpen is counted down once per connection.
    if (c.fd < 0) return;
    if (c.ssl) {
        // SSL_free() sends no close notice and leaves the socket open, so the descriptor is closed
        // separately.
        SSL_free(c.ssl);
        c.ssl = nullptr;
    }
    ::close(c.fd);
    c.fd = -1;
    // The mutex isn't recursive, so callers mustn't hold it.
    std::lock_guard lock(mutex);
    --connectionsOpen;
}

TestHTTPServer::TestHTTPServer() : TestHTTPServer(Options{}) {}

TestHTTPServer::TestHTTPServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->start();
}

TestHTTPServer::~TestHTTPServer() { impl_->stop(); }

int TestHTTPServer::port() const { return impl_->port; }

std::string TestHTTPServer::url(std::string_view path) const {
    // The path is appended as it stands and has to bring its own leading slash. No lock is needed,
    // as port and options don't change after the constructor.
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(path);
}

void TestHTTPServer::route(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // Works while the server runs. Paths are matched exactly, without the query, and a second
    // handler for a path replaces the first.
    impl_->routes[std::move(path)] = std::move(handler);
}

void TestHTTPServer::setFallback(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<RecordedRequest> TestHTTPServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

size_t TestHTTPServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records.size();
}

RecordedRequest TestHTTPServer::lastRequest() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records.empty() ? RecordedRequest{} : impl_->records.back();
}

int TestHTTPServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connectionsAccepted;
}

int TestHTTPServer::openConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connectionsOpen;
}

void TestHTTPServer::clearRecords() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
    // The count of open connections stays, because those still exist and are counted down when
    // they close.
    impl_->connectionsAccepted = 0;
}

bool TestHTTPServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->requestArrived.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}

void TestHTTPServer::dropIdleConnections() {
    std::unique_lock lock(impl_->mutex);
    // The lock is held from reading this count until the wait begins, and the server thread needs
    // it to raise the count, so the answer can't be missed.
    int served = impl_->dropIdleServed;
    impl_->dropIdleRequested = true;
    impl_->wake();
    // Don't call this from a handler: the thread that has to answer would be the one waiting here.
    impl_->requestArrived.wait_for(lock, std::chrono::seconds(5), [&] { return impl_->dropIdleServed > served; });
}

} // namespace zd::test
