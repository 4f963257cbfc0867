// The demo forum's HTTP server: cpp-httplib's server with connections that a
// handler can cut.
//
// To simulate a peer that goes away, a handler calls dropConnection(): the
// socket is shut down at once and the reply the handler leaves behind is
// never written, so the client sees the connection close with no bytes.
// Connections are otherwise served as httplib serves them, keep-alive
// included.
#pragma once

#include <httplib.h>

namespace zd::demo {

class HttpServer final : public httplib::Server {
public:
    // Cuts the connection of the request being handled on this thread;
    // does nothing outside a handler.
    static void dropConnection();

private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace zd::demo
