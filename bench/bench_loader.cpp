// The cached loader against plain libcurl: 200 small images from a loopback
// server, through the loader with a cold cache and with a warm disk cache
// (memory emptied), and through a curl multi handle running 5 at once.
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/network/LTURLResponse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>
#include <vector>

using namespace zd;
using namespace zd::test;

namespace {

constexpr int ImageCount = 200;

struct Fixture {
    TestHTTPServer server;
    std::vector<std::string> urls;

    Fixture() {
        std::vector<std::uint8_t> rgba(24 * 24 * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
        const Data png = *UIImagePNGRepresentation(UIImage::imageWithCGImage(CGImage::createWithRGBA(24, 24, rgba.data(), 96)));
        const std::string body(png.begin(), png.end());
        server.setFallback([body](const RecordedRequest&) { return Reply::text(body, "image/png"); });
        for (int i = 0; i < ImageCount; ++i) urls.push_back(server.url("/img/" + std::to_string(i) + ".png"));
        LTURLCache::setSharedCache(make<LTURLCache>("LatticeBench"));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Counter : Object, LTURLRequestDelegate {
    int ended = 0;
    int failed = 0;
    void requestDidFinishLoad(LTURLRequest&) override { ++ended; }
    void requestDidFailLoadWithError(LTURLRequest&, const Error&) override {
        ++ended;
        ++failed;
    }
};

// Sends every request (decoding images, or keeping the bytes) and runs the
// loop until all have ended.
void loadAll(benchmark::State& state, bool decode = true) {
    auto counter = make<Counter>();
    std::vector<Ref<LTURLRequest>> requests;
    for (const std::string& url : fixture().urls) {
        auto request = LTURLRequest::requestWithURL(url, counter);
        if (decode) request->setResponse(make<LTURLImageResponse>());
        else request->setResponse(make<LTURLDataResponse>());
        requests.push_back(request);
        request->send();
    }
    while (counter->ended < ImageCount) RunLoop::main().runMode(DefaultRunLoopMode, 0.01);
    if (counter->failed) state.SkipWithError("a load failed");
}

void LoaderColdCache(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        LTURLCache::sharedCache()->removeAll(true);
        LTURLRequestQueue::setMainQueue(make<LTURLRequestQueue>());
        state.ResumeTiming();
        loadAll(state);
    }
}

// The same without decoding: the loader's own cost next to plain libcurl.
void LoaderColdCacheBytesOnly(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        LTURLCache::sharedCache()->removeAll(true);
        LTURLRequestQueue::setMainQueue(make<LTURLRequestQueue>());
        state.ResumeTiming();
        loadAll(state, false);
    }
}

void LoaderWarmDiskCache(benchmark::State& state) {
    fixture();
    loadAll(state);
    for (auto _ : state) {
        state.PauseTiming();
        LTURLCache::sharedCache()->removeAll(false);
        state.ResumeTiming();
        loadAll(state);
    }
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void PlainCurlFiveAtOnce(benchmark::State& state) {
    fixture();
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        size_t next = 0;
        int running = 0, done = 0;
        auto addNext = [&] {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, fixture().urls[next++].c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy);
        };
        while (next < 5) addNext();
        while (done < ImageCount) {
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                curl_multi_remove_handle(multi, message->easy_handle);
                curl_easy_cleanup(message->easy_handle);
                ++done;
                if (next < fixture().urls.size()) addNext();
            }
            if (done < ImageCount) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }
    curl_multi_cleanup(multi);
}

} // namespace

BENCHMARK(PlainCurlFiveAtOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(LoaderColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(LoaderColdCacheBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(LoaderWarmDiskCache)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
