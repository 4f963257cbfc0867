/*
 * Answers a request by making one of its own to the forum and waiting for it in a nested run loop,
 * then hands back a copy of the answer. forward() does this on the server's fallback: it drops the
 * fields of one connection, lets an Exchange gather response, body and outcome from the delegate
 * calls, and returns a 502 if no complete answer came. Only after that does it read the mode and
 * change an add-on reply or an ad page's headers. The mode and counts are atomics, since the test
 * and the server's thread share them.
 */
#include "app/tests/support/HostileForumProxy.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLConnection.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

namespace zd::test {
namespace {

// The proxy's own loop mode on its server's thread: the exchange with the
// forum runs there while the request that asked for it waits.
constexpr std::string_view ForwardMode = "hostile-proxy";
constexpr double ForwardSeconds = 60;

// Fields about one connection, which the proxy's two connections each set
// for themselves; and Accept-Encoding, so that the forum answers in plain
// text the rewriter can read.
bool belongsToOneHop(std::string_view name) {
    for (std::string_view hop : {"Host", "Connection", "Keep-Alive", "Content-Length", "Transfer-Encoding",
                                 "Accept-Encoding", "Expect", "Proxy-Connection", "TE", "Upgrade"})
        if (equalsIgnoringCase(name, hop)) return true;
    return false;
}

// Compares the end of the path alone, so the base before it does not matter:
// "/sites/a/zendrel/request.php" matches as well. The size is tested first because the subtraction
// would wrap round on a shorter path.
bool isAddonReply(std::string_view path) {
    constexpr std::string_view endpoint = "/zendrel/request.php";
    return path.size() >= endpoint.size() && path.substr(path.size() - endpoint.size()) == endpoint;
}

// One request handed to the forum: what came back, refusing every redirect
// so that the program sees it as the forum sent it.
class Exchange : public Object, public URLConnectionDelegate {
public:
    std::optional<URLRequest> connectionWillSendRequest(URLConnection&, URLRequest, const HTTPURLResponse&) override {
        return std::nullopt;
    }
    void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& received) override {
        response = received;
    }
    void connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t> bytes) override {
        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void connectionDidFinishLoading(URLConnection&) override { finished = true; }
    void connectionDidFailWithError(URLConnection&, const Error&) override { failed = true; }

    Ref<HTTPURLResponse> response;
    std::string body;
    bool finished = false, failed = false;
};

} // namespace

HostileForumProxy::HostileForumProxy(std::string forumBaseURL)
    : forumBaseURL_(std::move(forumBaseURL)), server_(std::make_unique<TestHTTPServer>()) {
    server_->setFallback([this](const RecordedRequest& request) { return forward(request); });
}

// Defined here, where TestHTTPServer is a complete type: the unique_ptr cannot delete it from the
// header, which only declares it.
HostileForumProxy::~HostileForumProxy() = default;

std::string HostileForumProxy::baseURL() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

std::string HostileForumProxy::centralURL() const { return baseURL() + "/central"; }

void HostileForumProxy::clearCounts() {
    replies_ = 0;
    replyBytes_ = 0;
    adPages_ = 0;
    server_->clearRecords();
}

Reply HostileForumProxy::forward(const RecordedRequest& request) {
    Reply failure = Reply::text("the forum behind the proxy did not answer");
    failure.status = 502;
    std::optional<URL> target = URL::parse(forumBaseURL_ + request.target);
    if (!target) return failure;

    URLRequest outgoing;
    outgoing.url = *target;
    outgoing.method = request.method;
    // The program's own Cookie field is copied below like any other, so the connection must not
    // add or store cookies itself.
    outgoing.shouldHandleCookies = false;
    outgoing.timeoutInterval = ForwardSeconds;
    for (const auto& [name, value] : request.headers.fields())
        if (!belongsToOneHop(name)) outgoing.headers.add(name, value);
    if (!request.body.empty()) outgoing.body = std::make_shared<const Data>(request.body.begin(), request.body.end());

    auto exchange = make<Exchange>();
    auto connection = make<URLConnection>(std::move(outgoing), exchange);
    connection->start(ForwardMode);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(ForwardSeconds);
    // Each turn lasts at most 0.05 seconds, so the flags and the deadline are looked at again even
    // when no delegate call comes.
    while (!exchange->finished && !exchange->failed && std::chrono::steady_clock::now() < deadline)
        RunLoop::current().runMode(ForwardMode, 0.05, /*returnAfterSourceHandled=*/true);
    connection->cancel();
    if (!exchange->finished || !exchange->response) return failure;

    Reply reply;
    reply.status = exchange->response->statusCode();
    for (const auto& [name, value] : exchange->response->allHeaderFields().fields())
        if (!belongsToOneHop(name)) reply.headers.add(name, value);
    reply.body = std::move(exchange->body);

    // Read once, after the forum has answered: a setMode() during the exchange applies to this
    // reply, and a later one cannot split it between two modes.
    const HostileMode mode = mode_;
    if (isAddonReply(request.path)) {
        // A body that is no JSON object gives none and stays as it came, but is still counted. The
        // bytes are added after the rewrite, so they measure what is sent.
        if (std::optional<std::string> rewritten = rewriteReply(mode, reply.body)) reply.body = std::move(*rewritten);
        ++replies_;
        replyBytes_ += reply.body.size();
    } else if (request.path == "/adk/ad") {
        rewriteAdPageHeaders(mode, reply.headers);
        ++adPages_;
    }
    return reply;
}

} // namespace zd::test
