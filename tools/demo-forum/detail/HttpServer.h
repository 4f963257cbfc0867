// The demo forum's HTTP server: cpp-httplib's server with connections that a
// handler can cut.
//
// To simulate a peer that goes away, a handler calls dropConnection(): the
// socket is shut down at once and the reply the handler leaves behind is
// never written, so the client sees the connection close with no bytes.
// Every request is capped as it is read, whatever frames its body: past
// the payload limit (set_payload_max_length) reading stops, the reply is
// 413 and the connection closes; the server installs its own error handler
// for that. Connections are otherwise served as httplib serves them,
// keep-alive included.
#pragma once

#include <httplib.h>

#include <chrono>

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

    // Cuts the connection of the request being handled on this thread;
    // does nothing outside a handler.
    static void dropConnection();
    // Whether the request being handled on this thread went past the
    // payload limit (its body was cut short).
    static bool requestTooLarge();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestTimeLimit_{10000};
};

} // namespace zd::demo
