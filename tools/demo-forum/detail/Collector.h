// The demo forum's analytics collector: a small HTTP/1.1 server of its own
// on a second loopback port.
//
// It answers each hit request ("GET /__an.gif?..." or "POST /p/__an.gif"
// with the query as the body) with a 200 and a one-pixel GIF, in order and
// on kept-alive connections, so pipelined requests work; and it keeps what
// it received for DemoForum::collectorHits() and the "/collector" page of
// the forum. Tests can make it answer as an HTTP/1.0 server, close every
// connection after one reply, refuse with 503, stay silent or write its
// replies a few bytes at a time. It has its own socket loop because those
// replies are exactly what a general-purpose server will not send.
#pragma once

#include "tools/demo-forum/DemoForum.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd::demo {

class Collector {
public:
    Collector();
    ~Collector(); // stops
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // Listens on host at a free port; the error text when it cannot.
    std::optional<std::string> start(const char* host);
    void stop();
    int port() const;

    void setReply(DemoForum::CollectorReply reply, int count);
    std::vector<DemoForum::CollectorHit> hits() const;
    void clearHits();
    // The HTML page listing what arrived, newest first.
    std::string page() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zd::demo
