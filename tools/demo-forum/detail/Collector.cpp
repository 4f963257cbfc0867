/*
 * Runs a small HTTP server on one thread around poll(), records each hit request and answers it in
 * the way last chosen with setReply(). start() opens the listening socket and starts the thread.
 * In the loop, readFrom() collects bytes, serveRequests() turns complete requests into hits and
 * queued replies, and writeTo() sends the queue. Other threads share only the hits and the reply
 * setting with the loop, under the mutex; the connections belong to the loop until stop() has
 * joined it. A running collector must be stopped before it is started again, because assigning to
 * a joinable thread ends the program.
 */
#include "tools/demo-forum/detail/Collector.h"

#include "core/codecs/TextCodecs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace zd::demo {

namespace {

using Reply = DemoForum::CollectorReply;
using Steady = std::chrono::steady_clock;

// A head this long without its end is not a hit request.
constexpr size_t MaxHeadBytes = 16 * 1024;
// Together with the head limit this also bounds the unparsed input kept for a connection, at 80
// KiB.
constexpr size_t MaxBodyBytes = 64 * 1024;
// Connections beyond this number are accepted and closed at once.
constexpr size_t MaxConnections = 64;
// When this many are kept, the oldest hit makes room for the next.
constexpr size_t MaxKeptHits = 5000;
// Counted from the last bytes read or sent. It also ends connections held by a silent reply once
// the client stops sending.
constexpr auto IdleLimit = std::chrono::seconds(30);
// Counted from the last write, since reading while draining does not renew the activity time.
constexpr auto DrainLimit = std::chrono::seconds(2);
// Trickled replies: this many bytes, then a pause.
constexpr size_t TrickleBytes = 5;
// Used as the poll timeout while a trickled reply is pending. The 43 bytes of the pixel alone take
// at least nine writes.
constexpr int TricklePauseMs = 3;

// The smallest transparent one-pixel GIF.
constexpr unsigned char Pixel[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00,
                                   0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                   0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

std::string lowercase(std::string text) {
    // The cast matters: std::tolower() is undefined for negative values, which bytes above 127
    // become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// Input waits in `in` until it forms a whole request, and replies queue in `out` in the order of
// the requests. A connection that closes on purpose goes from closeAfterWrite, through an emptied
// `out`, to draining.
struct Connection {
    int fd = -1;
    // Counts accepted connections from 1 and is copied into each hit, so hits that shared a
    // connection can be recognised. The descriptor would not do, because the system reuses it.
    int number = 0;
    std::string in, out;
    // Once set, no further request is parsed, but everything already queued is still sent.
    bool closeAfterWrite = false;
    // The reply is out and the sending side shut: what the client still
    // sends is read and dropped until it closes, so the close is a clean
    // end rather than a reset that could destroy the reply in flight.
    bool draining = false;
    bool stalled = false; // a silent reply holds every later one back
    // Stays set for the rest of the connection, so later replies on it trickle as well, whatever
    // kind they are.
    bool trickle = false;
    Steady::time_point lastActivity = Steady::now();
};

// A parsed request, or why the connection must close.
struct Request {
    std::string method, target, host, userAgent, body;
};

} // namespace

struct Collector::Impl {
    int listener = -1;
    // An eventfd. run() treats any event on it as the order to end.
    int wake = -1;
    int port = 0;
    std::thread thread;
    std::list<Connection> connections;
    int nextConnection = 1;

    mutable std::mutex mutex; // guards what the other threads read and set
    std::vector<DemoForum::CollectorHit> hits;
    Reply reply = Reply::Acknowledge;
    // How many more hits get `reply` before it returns to Acknowledge; 0 means it stays until
    // changed.
    int replyCount = 0;

    void run();
    void accept();
    // False when the connection is to close now.
    bool readFrom(Connection& connection);
    bool writeTo(Connection& connection);
    void serveRequests(Connection& connection);
    std::optional<Request> takeRequest(Connection& connection, bool& broken);
    Reply nextReply();
};

Collector::Collector() : impl_(std::make_unique<Impl>()) {}

Collector::~Collector() { stop(); }

std::optional<std::string> Collector::start(const char* host) {
    Impl& impl = *impl_;
    impl.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname() reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (impl.listener < 0 || ::inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        ::bind(impl.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl.listener, 64) != 0 ||
        ::getsockname(impl.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Read before close(), which may overwrite errno.
        std::string reason = std::strerror(errno);
        if (impl.listener >= 0) ::close(impl.listener);
        impl.listener = -1;
        return "the analytics collector cannot listen: " + reason;
    }
    impl.port = ntohs(address.sin_port);
    impl.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread starts last because run() reads the listener and the wake descriptor without a
    // lock.
    impl.thread = std::thread([&impl] { impl.run(); });
    return std::nullopt;
}

void Collector::stop() {
    Impl& impl = *impl_;
    // Not joinable means never started, failed to start or already stopped, so the destructor may
    // follow an explicit stop().
    if (!impl.thread.joinable()) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(impl.wake, &one, sizeof one);
    // The loop uses the connections and descriptors without a lock, so they may be closed only
    // after the join.
    impl.thread.join();
    for (Connection& connection : impl.connections) ::close(connection.fd);
    impl.connections.clear();
    ::close(impl.listener);
    ::close(impl.wake);
    impl.listener = impl.wake = -1;
    impl.port = 0;
}

int Collector::port() const { return impl_->port; }

void Collector::setReply(Reply reply, int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->reply = reply;
    // A negative count becomes 0 and so means no limit.
    impl_->replyCount = std::max(0, count);
}

std::vector<DemoForum::CollectorHit> Collector::hits() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can read it while the loop keeps adding hits.
    return impl_->hits;
}

void Collector::clearHits() {
    std::lock_guard lock(impl_->mutex);
    impl_->hits.clear();
}

// Works on a copy, so the loop is not held up while the page is built. The method, path, query and
// user agent come from the client and are escaped.
std::string Collector::page() const {
    std::vector<DemoForum::CollectorHit> received = hits();
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Analytics collector</title>"
                       "<style>body{font-family:sans-serif}td{padding:2px 8px;vertical-align:top}"
                       "td.q{font-family:monospace;word-break:break-all}</style></head>\n<body>"
                       "<h1>Analytics collector</h1>\n<p>" +
                       std::to_string(received.size()) +
                       " hits received, newest first.</p>\n<table>\n<tr><th>Connection</th><th>Request</th>"
                       "<th>Status</th><th>Query</th><th>User agent</th></tr>\n";
    for (auto hit = received.rbegin(); hit != received.rend(); ++hit)
        html += "<tr><td>" + std::to_string(hit->connection) + "</td><td>" +
                zd_stringByEscapingForHTML(hit->method + " " + hit->path) + "</td><td>" +
                (hit->status ? std::to_string(hit->status) : std::string("none")) + "</td><td class=\"q\">" +
                zd_stringByEscapingForHTML(hit->query) + "</td><td>" + zd_stringByEscapingForHTML(hit->userAgent) +
                "</td></tr>\n";
    return html + "</table>\n</body></html>\n";
}

// ---- The socket loop

void Collector::Impl::run() {
    for (;;) {
        // The wake descriptor and the listener take slots 0 and 1, and the connections follow in
        // list order. The loop further down relies on this layout.
        std::vector<pollfd> watched{{wake, POLLIN, 0}, {listener, POLLIN, 0}};
        bool trickling = false;
        for (Connection& connection : connections) {
            short events = POLLIN;
            // POLLOUT is requested only when something is queued, since an idle socket is nearly
            // always writable and poll() would return at once. Trickled replies leave it out and
            // are paced by the timeout instead.
            if (!connection.out.empty()) {
                if (connection.trickle) trickling = true;
                else events |= POLLOUT;
            }
            watched.push_back({connection.fd, events, 0});
        }
        // The one-second timeout lets the idle check run when nothing arrives.
        int ready = ::poll(watched.data(), watched.size(), trickling ? TricklePauseMs : 1000);
        if (ready < 0 && errno != EINTR) return;
        if (watched[0].revents) return;
        if (watched[1].revents & POLLIN) accept();

        size_t index = 2;
        const auto now = Steady::now();
        // The index moves on for erased connections too, because each still has its slot in
        // `watched`. The iterator moves by itself only for kept ones, as erase() already returns
        // the next.
        for (auto connection = connections.begin(); connection != connections.end(); ++index) {
            // Connections accepted in this turn are not in `watched` yet.
            short revents = index < watched.size() && watched[index].fd == connection->fd ? watched[index].revents : 0;
            bool keep = true;
            // Hang-ups and errors also go to readFrom(), where recv() reports the end or the error
            // and the connection is closed.
            if (revents & (POLLIN | POLLHUP | POLLERR)) keep = readFrom(*connection);
            // A first reply queued by readFrom() just now waits for POLLOUT in the next turn,
            // while a trickled one sends its first bytes here.
            if (keep && !connection->out.empty() && (connection->trickle || (revents & POLLOUT)))
                keep = writeTo(*connection);
            // The activity time may be later than `now`, which was taken before the loop. The
            // difference is then negative and counts as not idle.
            if (keep && now - connection->lastActivity > (connection->draining ? DrainLimit : IdleLimit)) keep = false;
            if (keep) {
                ++connection;
            } else {
                ::close(connection->fd);
                connection = connections.erase(connection);
            }
        }
    }
}

void Collector::Impl::accept() {
    // Takes all waiting connections; the non-blocking listener ends the loop with an error once
    // none is left.
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Surplus connections are taken and closed rather than left waiting, where they would make
        // every poll() return at once.
        if (connections.size() >= MaxConnections) {
            ::close(fd);
            continue;
        }
        // Without this the system could merge small writes into larger packets, which would undo
        // the trickling.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Connection connection;
        connection.fd = fd;
        connection.number = nextConnection++;
        connections.push_back(std::move(connection));
    }
}

// Reads at most one buffer per turn. What remains makes the next poll() return immediately.
bool Collector::Impl::readFrom(Connection& connection) {
    char buffer[8192];
    ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (count == 0) return false;
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    if (connection.draining) return true;
    connection.lastActivity = Steady::now();
    if (connection.stalled || connection.closeAfterWrite) return true; // nothing more is answered there
    connection.in.append(buffer, static_cast<size_t>(count));
    serveRequests(connection);
    // Checked after serving, so it counts only what is left unparsed, not the pipelined requests
    // just answered.
    return connection.in.size() <= MaxHeadBytes + MaxBodyBytes;
}

bool Collector::Impl::writeTo(Connection& connection) {
    size_t length = connection.trickle ? std::min(TrickleBytes, connection.out.size()) : connection.out.size();
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the process. The send may be partial, so only the bytes actually taken are removed.
    ssize_t count = ::send(connection.fd, connection.out.data(), length, MSG_NOSIGNAL);
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    connection.out.erase(0, static_cast<size_t>(count));
    connection.lastActivity = Steady::now();
    if (connection.out.empty() && connection.closeAfterWrite) {
        ::shutdown(connection.fd, SHUT_WR);
        connection.draining = true;
    }
    return true;
}

// Has three outcomes: a request; nothing, when more bytes must arrive; or nothing with `broken`
// set, when the input cannot be a valid request. Input is removed only together with a complete
// request, so an incomplete one is parsed again from the start next time.
std::optional<Request> Collector::Impl::takeRequest(Connection& connection, bool& broken) {
    size_t headEnd = connection.in.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        broken = connection.in.size() > MaxHeadBytes;
        return std::nullopt;
    }
    std::string_view head(connection.in.data(), headEnd);
    Request request;
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    // The target is what lies between the first and the last blank, so "GET /__an.gif?a=1
    // HTTP/1.1" gives "/__an.gif?a=1". A line with fewer than two blanks is refused.
    size_t firstBlank = requestLine.find(' '), secondBlank = requestLine.rfind(' ');
    if (firstBlank == std::string_view::npos || secondBlank == firstBlank) {
        broken = true;
        return std::nullopt;
    }
    request.method = requestLine.substr(0, firstBlank);
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    size_t contentLength = 0;
    // lineEnd is the position of the line break before the next header. The last header has none
    // after it, which ends the loop.
    while (lineEnd != std::string_view::npos) {
        size_t next = head.find("\r\n", lineEnd + 2);
        std::string_view line = head.substr(lineEnd + 2, next == std::string_view::npos ? std::string_view::npos : next - lineEnd - 2);
        lineEnd = next;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = lowercase(std::string(line.substr(0, colon)));
        std::string value = trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            // Nine digits at most keep the number within 32 bits, so std::stoul() cannot throw. An
            // exception here would leave the thread function and end the program.
            if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
                broken = true;
                return std::nullopt;
            }
            contentLength = std::stoul(value);
        } else if (name == "host") {
            request.host = value;
        } else if (name == "user-agent") {
            request.userAgent = value;
        }
    }
    if (contentLength > MaxBodyBytes) {
        broken = true;
        return std::nullopt;
    }
    // With 100 bytes before the blank line and a length of 20, the request takes 100 + 4 + 20 =
    // 124 bytes. Anything after that belongs to the next pipelined request and stays in the
    // buffer.
    size_t total = headEnd + 4 + contentLength;
    if (connection.in.size() < total) return std::nullopt;
    request.body = connection.in.substr(headEnd + 4, contentLength);
    // `head` is a view into this buffer, so it may be erased only now that every value has been
    // copied out.
    connection.in.erase(0, total);
    return request;
}

// Only hits use up the count. With a count of 1, the reply is saved first and the setting then
// returns to Acknowledge, so this hit still gets the chosen reply.
Reply Collector::Impl::nextReply() {
    std::lock_guard lock(mutex);
    Reply now = reply;
    if (replyCount > 0 && --replyCount == 0) reply = Reply::Acknowledge;
    return now;
}

// Answers every complete request in the buffer, so pipelined requests get their replies in order.
// It stops early once the connection is stalled or about to close.
void Collector::Impl::serveRequests(Connection& connection) {
    while (!connection.stalled && !connection.closeAfterWrite) {
        bool broken = false;
        std::optional<Request> request = takeRequest(connection, broken);
        if (broken) {
            // After a malformed request the start of the next one is unknown, so the connection
            // cannot go on.
            connection.out += "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            connection.closeAfterWrite = true;
            return;
        }
        if (!request) return;

        std::string path = request->target.substr(0, request->target.find('?'));
        bool isHit = (request->method == "GET" && path == "/__an.gif") || (request->method == "POST" && path == "/p/__an.gif");
        // Other requests are neither recorded nor counted against setReply(), and the connection
        // stays open.
        if (!isHit) {
            connection.out += "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            continue;
        }
        DemoForum::CollectorHit hit;
        hit.connection = connection.number;
        hit.method = request->method;
        hit.path = path;
        size_t question = request->target.find('?');
        hit.query = request->method == "POST" ? request->body
                    : question == std::string::npos ? std::string()
                                                    : request->target.substr(question + 1);
        hit.userAgent = request->userAgent;
        hit.host = request->host;

        const std::string pixel(reinterpret_cast<const char*>(Pixel), sizeof Pixel);
        const std::string gifHeaders = "Content-Type: image/gif\r\nCache-Control: no-store\r\nContent-Length: " +
                                       std::to_string(pixel.size()) + "\r\n";
        switch (nextReply()) {
        case Reply::Acknowledge:
            connection.out += "HTTP/1.1 200 OK\r\n" + gifHeaders + "\r\n" + pixel;
            hit.status = 200;
            break;
        case Reply::Trickle:
            connection.trickle = true;
            connection.out += "HTTP/1.1 200 OK\r\n" + gifHeaders + "\r\n" + pixel;
            hit.status = 200;
            break;
        case Reply::HTTP10:
            connection.out += "HTTP/1.0 200 OK\r\n" + gifHeaders + "\r\n" + pixel;
            // An HTTP/1.0 reply without a keep-alive header ends its connection, so no Connection
            // header is sent.
            connection.closeAfterWrite = true;
            hit.status = 200;
            break;
        case Reply::ConnectionClose:
            connection.out += "HTTP/1.1 200 OK\r\n" + gifHeaders + "Connection: close\r\n\r\n" + pixel;
            connection.closeAfterWrite = true;
            hit.status = 200;
            break;
        case Reply::ServiceUnavailable:
            connection.out += "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 120\r\n\r\n";
            hit.status = 503;
            break;
        case Reply::Silence:
            // Nothing is queued and no status is set. The hit is still recorded below, and the
            // loop then ends because the connection is stalled.
            connection.stalled = true;
            break;
        }
        // Taken only after nextReply() has released the same mutex, which is not recursive. The
        // hit is stored before writeTo() can send its reply, so a client that has its answer will
        // find the hit in hits().
        std::lock_guard lock(mutex);
        if (hits.size() >= MaxKeptHits) hits.erase(hits.begin());
        hits.push_back(std::move(hit));
    }
}

} // namespace zd::demo
