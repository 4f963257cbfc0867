// The demo forum's HTTP server: cpp-httplib's server with connections that a
// handler can cut.
//
// To simulate a peer that goes away, a handler calls dropConnection(): the
// socket is shut down at once and the reply the handler leaves behind is
// never written, so the client sees the connection close with no bytes.
// Every request is capped as it is read, whatever frames its body: past
// the payload limit (set_payload_max_length) reading stops, the reply is
// 413 and the connection closes; the server installs its own error handler
// for that. The bodies held at once, across connections, share a budget:
// past it a request is refused with 503. Each connection has a thread of
// its own, up to a bound; when every thread is taken, the connection that
// has waited longest for its next request is closed to make room.
// Connections are otherwise served as httplib serves them, keep-alive
// included.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace zd::demo {

class HttpServer final : public httplib::Server {
public:
    HttpServer();

    // How long a request may take to arrive whole (head and body) once it
    // has begun; a connection waiting for a request is bounded by the
    // keep-alive time-out. Each connection has a thread of its own, so one
    // that idles or trickles keeps no other waiting.
    void setRequestTimeLimit(std::chrono::milliseconds limit) { requestTimeLimit_ = limit; }
    // After binding: lets the system queue as many connections as it allows
    // until they are accepted (httplib asks for 5, and a burst beyond that
    // waits a second for the peer to try again).
    void widenBacklog();
    // Connections served at once (default 2048); set before listening.
    void setMostConnections(size_t most) { mostConnections_ = most; }
    // The request bytes held at once across every connection (default
    // 64 MiB).
    void setBodyBudget(size_t bytes) { bodyBudget_ = bytes; }
    size_t bodyBytesHeld() const { return bodyBytesHeld_; }

    // Cuts the connection of the request being handled on this thread;
    // does nothing outside a handler.
    static void dropConnection();
    // Whether the request being handled on this thread went past the
    // payload limit (its body was cut short).
    static bool requestTooLarge();
    // Counts `bytes` more of the current request's body as held; false,
    // and the request marked as over the budget, when the server's budget
    // would be passed. The bytes are given back when the request ends.
    static bool holdBodyBytes(size_t bytes);
    // Whether the current request was refused for the server's budget.
    static bool overBodyBudget();
    // The handler answers without reading the body: the connection closes
    // after the reply, its rest read and thrown away.
    static void leaveBodyUnread();

private:
    // Connections waiting for their next request, oldest first; each is
    // asked to close when a new connection finds every thread taken.
    class WaitingConnections {
    public:
        using Entry = std::list<std::atomic<bool>*>::iterator;
        Entry add(std::atomic<bool>* closeFlag);
        void remove(Entry entry);
        void closeOldest();

    private:
        std::mutex mutex_;
        std::list<std::atomic<bool>*> waiting_;
        size_t owed_ = 0;
    };

    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestTimeLimit_{10000};
    size_t mostConnections_ = 2048;
    size_t bodyBudget_ = 64 * 1024 * 1024;
    std::atomic<size_t> bodyBytesHeld_ = 0;
    std::shared_ptr<WaitingConnections> waiting_ = std::make_shared<WaitingConnections>();
};

} // namespace zd::demo
