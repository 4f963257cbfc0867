#include "tools/demo-forum/detail/HttpServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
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
    DroppableStream(int sock, int readTimeoutMs, int writeTimeoutMs, std::atomic<size_t>& serverHeld,
                    size_t serverBudget)
        : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs), serverHeld_(serverHeld),
          serverBudget_(serverBudget) {}
    ~DroppableStream() { releaseHeld(); }

    bool is_readable() const override {
        return !dropped_ && (bufferStart_ < bufferEnd_ || wait(POLLIN, readTimeout()));
    }
    bool is_writable() const override { return !dropped_ && wait(POLLOUT, writeTimeoutMs_); }

    // Counts what the next request may read, from here on, and until when.
    void beginRequest(size_t limit, std::chrono::steady_clock::time_point deadline) {
        readLimit_ = limit;
        readSoFar_ = 0;
        overLimit_ = false;
        overBudget_ = false;
        bodyLeftUnread_ = false;
        readDeadline_ = deadline;
    }
    // The reply is written with the write time-out alone.
    void endRequest() {
        readDeadline_ = std::chrono::steady_clock::time_point::max();
        releaseHeld();
    }
    bool overLimit() const { return overLimit_; }

    bool hold(size_t bytes) {
        size_t before = serverHeld_.fetch_add(bytes);
        held_ += bytes;
        if (before + bytes > serverBudget_) {
            // The body is thrown away: its share is free again at once.
            overBudget_ = true;
            releaseHeld();
        }
        return !overBudget_;
    }
    bool overBudget() const { return overBudget_; }
    void leaveBodyUnread() { bodyLeftUnread_ = true; }
    // Whatever the peer still sends of this request is not read: the
    // connection cannot carry another.
    bool bodyUnread() const { return overLimit_ || overBudget_ || bodyLeftUnread_; }

    ssize_t read(char* out, size_t size) override {
        if (dropped_) return -1;
        if (readSoFar_ >= readLimit_) {
            overLimit_ = true;
            return -1;
        }
        size = std::min(size, readLimit_ - readSoFar_);
        if (bufferStart_ == bufferEnd_) {
            if (!wait(POLLIN, readTimeout())) return -1;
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
    // The read time-out, shortened to what is left of the request's time:
    // a peer that sends a byte now and then cannot hold a request open.
    int readTimeout() const {
        if (readDeadline_ == std::chrono::steady_clock::time_point::max()) return readTimeoutMs_;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ -
                                                                          std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, readTimeoutMs_));
    }

    bool wait(short events, int timeoutMs) const {
        if (timeoutMs <= 0 && events == POLLIN && readDeadline_ != std::chrono::steady_clock::time_point::max())
            return false;
        pollfd descriptor{sock_, events, 0};
        int result;
        do result = ::poll(&descriptor, 1, timeoutMs);
        while (result < 0 && errno == EINTR);
        return result > 0;
    }

    void releaseHeld() {
        serverHeld_.fetch_sub(held_);
        held_ = 0;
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
    std::chrono::steady_clock::time_point readDeadline_ = std::chrono::steady_clock::time_point::max();
    bool overLimit_ = false;
    bool overBudget_ = false;
    bool bodyLeftUnread_ = false;
    std::atomic<size_t>& serverHeld_;
    const size_t serverBudget_;
    size_t held_ = 0;
    char buffer_[4096];
    size_t bufferStart_ = 0, bufferEnd_ = 0;
};

thread_local DroppableStream* currentStream = nullptr;

int milliseconds(time_t seconds, time_t microseconds) { return static_cast<int>(seconds * 1000 + microseconds / 1000); }

// Serves each connection on a thread of its own, started on demand up to a
// bound and kept for the next, so connections that idle or trickle never
// keep the others waiting for a worker. At the bound, a connection that
// would wait asks for a waiting one to be closed instead.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(size_t most, std::function<void()> makeRoom) : most_(most), makeRoom_(std::move(makeRoom)) {}

    void enqueue(std::function<void()> task) override {
        bool full = false;
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            if (tasks_.size() > idle_) {
                if (threads_.size() < most_) threads_.emplace_back([this] { work(); });
                else full = true;
            }
            wake_.notify_one();
        }
        if (full) makeRoom_();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // The accept loop has ended: nothing adds threads any more.
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty()) return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const size_t most_;
    const std::function<void()> makeRoom_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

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

HttpServer::WaitingConnections::Entry HttpServer::WaitingConnections::add(std::atomic<bool>* closeFlag) {
    std::lock_guard lock(mutex_);
    // Room asked for while no connection was waiting yet: the first to wait
    // gives it.
    if (owed_ > 0) {
        --owed_;
        closeFlag->store(true);
    }
    return waiting_.insert(waiting_.end(), closeFlag);
}

void HttpServer::WaitingConnections::remove(Entry entry) {
    std::lock_guard lock(mutex_);
    waiting_.erase(entry);
}

void HttpServer::WaitingConnections::closeOldest() {
    std::lock_guard lock(mutex_);
    // One asked before stays listed until it has gone.
    auto oldest = std::find_if(waiting_.begin(), waiting_.end(), [](std::atomic<bool>* flag) { return !*flag; });
    if (oldest != waiting_.end()) (*oldest)->store(true);
    else ++owed_;
}

HttpServer::HttpServer() {
    new_task_queue = [this] {
        return new ConnectionThreads(mostConnections_, [waiting = waiting_] { waiting->closeOldest(); });
    };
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

void HttpServer::widenBacklog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool HttpServer::requestTooLarge() { return currentStream && currentStream->overLimit(); }

bool HttpServer::holdBodyBytes(size_t bytes) { return !currentStream || currentStream->hold(bytes); }

bool HttpServer::overBodyBudget() { return currentStream && currentStream->overBudget(); }

void HttpServer::leaveBodyUnread() {
    if (currentStream) currentStream->leaveBodyUnread();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    DroppableStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
                           milliseconds(write_timeout_sec_, write_timeout_usec_), bodyBytesHeld_, bodyBudget_);
    // Waits for the next request of a kept-alive connection, giving up when
    // the server stops, the client stays silent too long or a new
    // connection needs this one's thread.
    auto nextRequestArrives = [&] {
        std::atomic<bool> makeRoom = false;
        WaitingConnections::Entry entry = waiting_->add(&makeRoom);
        struct Leave {
            WaitingConnections& waiting;
            WaitingConnections::Entry entry;
            ~Leave() { waiting.remove(entry); }
        } leave{*waiting_, entry};
        for (time_t waited = 0; waited < keep_alive_timeout_sec_ * 1000; waited += PollSliceMs) {
            if (svr_sock_ == INVALID_SOCKET) return false;
            // A request already here is served, even when room was asked for.
            pollfd descriptor{sock, POLLIN, 0};
            int result = ::poll(&descriptor, 1, makeRoom ? 0 : PollSliceMs);
            if (result > 0) return true;
            if ((result < 0 && errno != EINTR) || makeRoom) return false;
        }
        return false;
    };

    bool ok = false;
    for (size_t remaining = keep_alive_max_count_; remaining > 0 && nextRequestArrives(); --remaining) {
        bool connectionClosed = false;
        stream.beginRequest(payload_max_length_ + HeadAllowance, std::chrono::steady_clock::now() + requestTimeLimit_);
        currentStream = &stream;
        ok = process_request(stream, remaining == 1, connectionClosed, nullptr);
        currentStream = nullptr;
        stream.endRequest();
        if (!ok || connectionClosed || stream.dropped() || stream.bodyUnread()) break;
    }
    if (stream.bodyUnread() && !stream.dropped()) lingeringClose(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace zd::demo
