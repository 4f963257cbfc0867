// HostileForumProxy: a hostile forum made of a good one and a rewriter.
//
// The proxy listens on a loopback port of its own and hands every request
// to the demo forum as it came (method, path and query, headers, body,
// cookies), then hands the forum's answer back. On the way back, the
// replies of the add-on ("…/zendrel/request.php", on the forum and on
// each directory site) and of the central service are rewritten by the mode
// set now (HostileReplies.h), and the ad page ("/adk/ad") gets the mode's
// refresh header. Everything else (pictures, pages, the ad script) passes
// unchanged, redirects included: the proxy never follows one.
//
//   HostileForumProxy proxy(forum->baseURL());
//   proxy.setMode(HostileMode::RowAsNull);
//   ... point the program at proxy.baseURL() and proxy.centralURL() ...
//
// The proxy serves one request at a time, as the demo forum answers at
// once; what it counts (replies rewritten and their bytes, ad pages) is for
// the test that reads it between two cases.
#pragma once

#include "app/tests/support/HostileReplies.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace zd::test {

class TestHTTPServer;
struct RecordedRequest;
struct Reply;

class HostileForumProxy {
public:
    // forumBaseURL: "http://127.0.0.1:PORT" of the forum behind.
    explicit HostileForumProxy(std::string forumBaseURL);
    ~HostileForumProxy();
    HostileForumProxy(const HostileForumProxy&) = delete;
    HostileForumProxy& operator=(const HostileForumProxy&) = delete;

    // "http://127.0.0.1:PORT" of the proxy, and its central service.
    std::string baseURL() const;
    std::string centralURL() const;

    void setMode(HostileMode mode) { mode_ = mode; }
    HostileMode mode() const { return mode_; }

    // Since the last clearCounts(): the add-on and central replies handed
    // back, their bytes as sent, and the ad pages asked for.
    size_t repliesSent() const { return replies_; }
    size_t replyBytesSent() const { return replyBytes_; }
    size_t adPagesSent() const { return adPages_; }
    void clearCounts();

private:
    Reply forward(const RecordedRequest& request);

    std::string forumBaseURL_;
    std::unique_ptr<TestHTTPServer> server_;
    std::atomic<HostileMode> mode_ = HostileMode::AsSent;
    std::atomic<size_t> replies_ = 0, replyBytes_ = 0, adPages_ = 0;
};

} // namespace zd::test
