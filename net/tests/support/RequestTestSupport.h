// Helpers for the request tests: run the main loop until something holds,
// and a delegate that records what it heard, and on which thread.
#pragma once

#include "net/NKHTTPRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zd::test {

// Runs the main loop until `done` holds or `seconds` pass (by default a
// safety limit; a wait meant to end unmet gives its own); answers `done()`.
inline bool runMainLoopUntil(const std::function<bool()>& done, double seconds = 120) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) RunLoop::main().runMode(DefaultRunLoopMode, 0.02);
    return done();
}

// Runs the main loop for a while, whatever happens.
inline void runMainLoopFor(double seconds) {
    runMainLoopUntil([] { return false; }, seconds);
}

class RecordingDelegate : public Object, public NKHTTPRequestDelegate {
public:
    std::vector<std::string> events;
    bool allOnMainThread = true;
    std::optional<Error> failure;

    void requestStarted(NKHTTPRequest&) override { note("started"); }
    void requestReceivedResponseHeaders(NKHTTPRequest&) override { note("headers"); }
    void requestFinished(NKHTTPRequest&) override { note("finished"); }
    void requestFailed(NKHTTPRequest& request) override {
        note("failed");
        failure = request.error();
    }

    bool done() const {
        return !events.empty() && (events.back() == "finished" || events.back() == "failed");
    }
    size_t count(const std::string& event) const {
        size_t n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }

private:
    void note(const char* event) {
        events.emplace_back(event);
        allOnMainThread = allOnMainThread && isMainThread();
    }
};

// Starts `request` asynchronously with a fresh recording delegate and runs
// the main loop until it is done (the limit is a safety one).
inline Ref<RecordingDelegate> runAsynchronously(const Ref<NKHTTPRequest>& request, double seconds = 120) {
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    runMainLoopUntil([&] { return delegate->done(); }, seconds);
    return delegate;
}

inline Ref<NKHTTPRequest> requestFor(const TestHTTPServer& server, std::string_view path) {
    return NKHTTPRequest::requestWithURL(*URL::parse(server.url(path)));
}

// A handler that answers with the request's method and body.
inline Reply echo(const RecordedRequest& r) { return Reply::text(r.method + " " + r.body); }

inline std::string bodyOf(const NKHTTPRequest& request) { return request.responseString().value_or("<none>"); }

} // namespace zd::test
