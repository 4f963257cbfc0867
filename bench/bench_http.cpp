// The request engine against plain libcurl on the same loopback server:
// 1000 sequential keep-alive GETs and 200 url-encoded form POSTs per
// iteration, each way. The two ways take turns in runs of 50 requests (which
// goes first alternating), so that both meet the same load from the rest of
// the machine; the counters give each way's time per request and their
// ratio, over all runs, over the fastest run of each (the least disturbed)
// and the median of the runs' own ratios (`ratio_median`, the figure the
// goal is held to).
#include "net/NKDownloadCache.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "net/detail/Gzip.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zd;
using namespace zd::test;

namespace {

constexpr int GETs = 1000;
constexpr int POSTs = 200;
constexpr int Run = 50;

TestHTTPServer& server() {
    static TestHTTPServer* instance = [] {
        auto* s = new TestHTTPServer;
        s->route("/page", [](const RecordedRequest&) {
            return Reply::text(std::string(2048, 'p'), "text/html; charset=utf-8");
        });
        s->route("/form", [](const RecordedRequest& r) {
            return Reply::text("{\"success\":true,\"n\":" + std::to_string(r.body.size()) + "}", "application/json");
        });
        return s;
    }();
    return *instance;
}

std::string formBody(int i) {
    return "cmd=get_thread&threadid=" + std::to_string(1000 + i) +
           "&page=1&perpage=20&zdp=linux&zdv=1.0&message=hello%20world%20%26%20more";
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// One side of the comparison: a request sender and its timings.
struct Side {
    std::function<bool(int)> send;
    double total = 0;
    double fastestRun = 1e9;
    double lastRun = 0;
};

// Sends `count` requests each way, taking turns in runs, and reports.
void compare(benchmark::State& state, int count, Side& engine, Side& curl) {
    std::vector<double> runRatios;
    bool curlFirst = true;
    for (auto _ : state) {
        for (int start = 0; start < count; start += Run) {
            Side* order[] = {&curl, &engine};
            if (!curlFirst) std::swap(order[0], order[1]);
            curlFirst = !curlFirst;
            for (Side* side : order) {
                auto began = std::chrono::steady_clock::now();
                for (int i = start; i < std::min(count, start + Run); ++i)
                    if (!side->send(i)) state.SkipWithError("a request failed");
                double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                side->total += seconds;
                side->lastRun = seconds;
                side->fastestRun = std::min(side->fastestRun, seconds);
            }
            runRatios.push_back(engine.lastRun / curl.lastRun);
        }
    }
    double requests = static_cast<double>(state.iterations()) * count;
    state.counters["engine_us"] = engine.total / requests * 1e6;
    state.counters["curl_us"] = curl.total / requests * 1e6;
    state.counters["ratio"] = engine.total / curl.total;
    state.counters["ratio_fastest"] = engine.fastestRun / curl.fastestRun;
    std::nth_element(runRatios.begin(), runRatios.begin() + static_cast<std::ptrdiff_t>(runRatios.size() / 2), runRatios.end());
    state.counters["ratio_median"] = runRatios[runRatios.size() / 2];
}

void GETs1000(benchmark::State& state) {
    URL url = *URL::parse(server().url("/page"));
    std::string text = server().url("/page");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, text.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: gzip");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    Side engine{[&](int) {
        auto request = NKHTTPRequest::requestWithURL(url);
        request->startSynchronous();
        return !request->error() && request->rawResponseData().size() == 2048;
    }};
    Side curl{[&](int) { return curl_easy_perform(easy) == CURLE_OK; }};
    compare(state, GETs, engine, curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

void POSTs200(benchmark::State& state) {
    URL url = *URL::parse(server().url("/form"));
    std::string text = server().url("/form");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, text.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    headers = curl_slist_append(headers, "Accept-Encoding: gzip");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    Side engine{[&](int i) {
        auto request = NKHTTPRequest::requestWithURL(url);
        std::string body = formBody(i);
        request->appendPostData(body.data(), body.size());
        request->addRequestHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        request->startSynchronous();
        return !request->error() && request->responseStatusCode() == 200;
    }};
    Side curl{[&](int i) {
        std::string body = formBody(i);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        return curl_easy_perform(easy) == CURLE_OK;
    }};
    compare(state, POSTs, engine, curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

// Inflating a 2 MiB reply of forum-like text: the size is learnt in a first
// pass, then the text inflates into one buffer of that size.
void InflateReply(benchmark::State& state) {
    std::string text;
    for (int i = 0; text.size() < (2u << 20); ++i)
        text += "<div class=\"post\" id=\"p" + std::to_string(i) + "\">Thanks for the reply, " + std::to_string(i * 7) +
                " posts and counting.</div>\n";
    std::optional<Data> packed = NKHTTPRequest::compressData(Data(text.begin(), text.end()));
    for (auto _ : state) benchmark::DoNotOptimize(detail::inflateData(*packed));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

// One run of a typical auto-configuration script in its sandbox: the
// cost a request with a PACurl pays when it starts.
void ProxyScript(benchmark::State& state) {
    const std::string script = "function FindProxyForURL(url, host) {\n"
                               "  if (isPlainHostName(host) || dnsDomainIs(host, '.lan')) return 'DIRECT';\n"
                               "  if (shExpMatch(url, 'https://*.example.org/*')) return 'PROXY cache:3128; DIRECT';\n"
                               "  return 'PROXY cache:3128';\n}";
    URL url = *URL::parse("https://forum.example.org/thread/1");
    for (auto _ : state) benchmark::DoNotOptimize(ProxyAutoConfiguration::proxiesForURL(script, url));
}

// A stored reply found current and read back, as a request with the
// download cache does before it asks the server.
void DownloadCacheHit(benchmark::State& state) {
    TestHTTPServer server;
    server.route("/page", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(20000, 'p'));
        reply.headers.set("Cache-Control", "max-age=600");
        return reply;
    });
    std::string folder = FileManager::uniqueTemporaryPath("bench-cache");
    FileManager::createDirectory(folder, true);
    auto cache = make<NKDownloadCache>();
    cache->setStoragePath(folder);
    URL url = *URL::parse(server.url("/page"));
    NKHTTPRequest::requestWithURLUsingCache(url, cache)->startSynchronous();
    for (auto _ : state) {
        auto request = NKHTTPRequest::requestWithURLUsingCache(url, cache);
        benchmark::DoNotOptimize(cache->isCachedDataCurrentForRequest(*request));
        benchmark::DoNotOptimize(cache->cachedResponseDataForRequest(*request));
    }
    FileManager::removeItem(folder);
}

// A reply that sets 5000 cookies, after 24 such replies have set theirs:
// each reply's cookies join the session's list, which a hostile server
// must not be able to make longer (and every reply slower) without end.
// The replies come from the server's own address (0), or through it as a
// proxy from an ASCII name (1) or an international one (2), whose host the
// jar reads through IDNA: once a reply, however many lines it has.
void ReplyWith5000Cookies(benchmark::State& state) {
    static const char* const hosts[] = {nullptr, "forum.example", "forum.xn--mnchen-3ya.example"};
    const char* host = hosts[state.range(0)];
    TestHTTPServer server;
    std::atomic<int> replies = 0;
    server.setFallback([&](const RecordedRequest&) {
        Reply reply = Reply::text("crumbs");
        const std::string prefix = "c" + std::to_string(replies++) + "_";
        for (int i = 0; i < 5000; ++i) reply.headers.add("Set-Cookie", prefix + std::to_string(i) + "=1; Path=/");
        return reply;
    });
    URL url = *URL::parse(host ? "http://" + std::string(host) + "/cookies" : server.url("/cookies"));
    auto request = [&] {
        auto request = NKHTTPRequest::requestWithURL(url);
        if (host) {
            request->setProxyHost("127.0.0.1");
            request->setProxyPort(server.port());
        }
        request->startSynchronous();
        return request;
    };
    state.SetLabel(host ? host : "127.0.0.1");
    for (auto _ : state) {
        state.PauseTiming();
        HTTPCookieStorage::shared().removeAllCookies();
        NKHTTPRequest::setSessionCookies({});
        for (int i = 0; i < 24; ++i) request();
        state.ResumeTiming();
        auto last = request();
        if (last->error() || last->responseCookies().size() != 5000) {
            state.SkipWithError(last->error() ? last->error()->localizedDescription().c_str()
                                              : "the reply's cookies were not taken");
            break;
        }
    }
    HTTPCookieStorage::shared().removeAllCookies();
    NKHTTPRequest::setSessionCookies({});
}

BENCHMARK(InflateReply)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplyWith5000Cookies)->Unit(benchmark::kMillisecond)->Iterations(3)->DenseRange(0, 2);
BENCHMARK(GETs1000)->Unit(benchmark::kMillisecond);
BENCHMARK(POSTs200)->Unit(benchmark::kMillisecond);
BENCHMARK(ProxyScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(DownloadCacheHit)->Unit(benchmark::kMicrosecond);
