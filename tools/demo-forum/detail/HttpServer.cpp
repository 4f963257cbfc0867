#include "tools/demo-forum/detail/HttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd::demo {

namespace {

// How often a waiting connection looks whether the server is stopping.
constexpr int PollSliceMs = 50;
// What a request may carry beyond its body's limit: the head, and the chunk
// sizes of a chunked body.
constexpr size_t HeadAllowance = 1024 * 1024;
// After refusing a body, the rest of it is read and thrown away for this
// long before the socket closes, so closing with unread bytes does not
// reset the connection under the reply.
constexpr int LingerMs = 2000;

// A socket stream with a read buffer (httplib reads request lines a byte at
// a time) and a switch that makes every later read and write fail.
class DroppableStream final : public httplib::Stream {
public:
    DroppableStream(int sock, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    bool is_readable() const override {
        return !dropped_ && (bufferStart_ < bufferEnd_ || wait(POLLIN, readTimeoutMs_));
    }
    bool is_writable() const override { return !dropped_ && wait(POLLOUT, writeTimeoutMs_); }

    // Counts what the next request may read, from here on.
    void beginRequest(size_t limit) {
        readLimit_ = limit;
        readSoFar_ = 0;
        overLimit_ = false;
    }
    bool overLimit() const { return overLimit_; }

    ssize_t read(char* out, size_t size) override {
        if (dropped_) return -1;
        if (readSoFar_ >= readLimit_) {
            overLimit_ = true;
            return -1;
        }
        size = std::min(size, readLimit_ - readSoFar_);
        if (bufferStart_ == bufferEnd_) {
            if (!wait(POLLIN, readTimeoutMs_)) return -1;
            ssize_t count;
            do count = ::recv(sock_, buffer_, sizeof buffer_, 0);
            while (count < 0 && errno == EINTR);
            if (count <= 0) return count;
            bufferStart_ = 0;
            bufferEnd_ = static_cast<size_t>(count);
        }
        size_t count = std::min(size, bufferEnd_ - bufferStart_);
        std::copy(buffer_ + bufferStart_, buffer_ + bufferStart_ + count, out);
        bufferStart_ += count;
        readSoFar_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override {
        if (dropped_ || !wait(POLLOUT, writeTimeoutMs_)) return -1;
        ssize_t count;
        do count = ::send(sock_, data, size, MSG_NOSIGNAL);
        while (count < 0 && errno == EINTR);
        return count;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { describe(&getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { describe(&getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

    void drop() {
        dropped_ = true;
        ::shutdown(sock_, SHUT_RDWR);
    }
    bool dropped() const { return dropped_; }

private:
    bool wait(short events, int timeoutMs) const {
        pollfd descriptor{sock_, events, 0};
        int result;
        do result = ::poll(&descriptor, 1, timeoutMs);
        while (result < 0 && errno == EINTR);
        return result > 0;
    }

    void describe(int (*lookup)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (lookup(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int sock_;
    int readTimeoutMs_, writeTimeoutMs_;
    bool dropped_ = false;
    size_t readLimit_ = SIZE_MAX, readSoFar_ = 0;
    bool overLimit_ = false;
    char buffer_[4096];
    size_t bufferStart_ = 0, bufferEnd_ = 0;
};

thread_local DroppableStream* currentStream = nullptr;

int milliseconds(time_t seconds, time_t microseconds) { return static_cast<int>(seconds * 1000 + microseconds / 1000); }

// Reads and throws away what the peer still sends, for a while, so that
// closing does not reset the connection before the reply is read.
void lingeringClose(int sock) {
    ::shutdown(sock, SHUT_WR);
    char sink[16384];
    for (int waited = 0; waited < LingerMs; waited += PollSliceMs) {
        pollfd descriptor{sock, POLLIN, 0};
        if (::poll(&descriptor, 1, PollSliceMs) > 0 && ::recv(sock, sink, sizeof sink, 0) <= 0) break;
    }
}

} // namespace

HttpServer::HttpServer() {
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        if (!requestTooLarge()) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 413;
        response.set_content("The request is larger than this server accepts.\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

void HttpServer::dropConnection() {
    if (currentStream) currentStream->drop();
}

bool HttpServer::requestTooLarge() { return currentStream && currentStream->overLimit(); }

bool HttpServer::process_and_close_socket(socket_t sock) {
    DroppableStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
                           milliseconds(write_timeout_sec_, write_timeout_usec_));
    // Waits for the next request of a kept-alive connection, giving up when
    // the server stops or the client stays silent too long.
    auto nextRequestArrives = [&] {
        for (time_t waited = 0; waited < keep_alive_timeout_sec_ * 1000; waited += PollSliceMs) {
            if (svr_sock_ == INVALID_SOCKET) return false;
            pollfd descriptor{sock, POLLIN, 0};
            int result = ::poll(&descriptor, 1, PollSliceMs);
            if (result > 0) return true;
            if (result < 0 && errno != EINTR) return false;
        }
        return false;
    };

    bool ok = false;
    for (size_t remaining = keep_alive_max_count_; remaining > 0 && nextRequestArrives(); --remaining) {
        bool connectionClosed = false;
        stream.beginRequest(payload_max_length_ + HeadAllowance);
        currentStream = &stream;
        ok = process_request(stream, remaining == 1, connectionClosed, nullptr);
        currentStream = nullptr;
        if (!ok || connectionClosed || stream.dropped() || stream.overLimit()) break;
    }
    if (stream.overLimit()) lingeringClose(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace zd::demo
