// The cached loader against plain libcurl: 200 small images from a loopback
// server, each decoded into pixels. One round runs every way in turn, so
// all of them meet the same load from the rest of the machine:
//   curl      a curl multi handle, 5 transfers at once, decoding each image
//             on the main thread as it arrives (what a plain program does);
//   cold      the loader with memory and disk cache emptied;
//   warm      the loader again, memory emptied, the disk cache full;
//   curl_raw  and cold_raw: the same two without decoding (the loader's own
//             cost next to curl's).
// The counters are the median over the rounds of each way's time and of
// the in-round ratios (`cold_ratio` = cold / curl, `warm_ratio` = warm /
// curl, `raw_ratio` = cold_raw / curl_raw), and of the main thread's own
// CPU time in the decoding ways (`*_main_cpu_ms`, `cold_main_cpu_ratio`):
// what the user interface's thread pays, which a busy machine's
// preemptions do not inflate.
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

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace zd;
using namespace zd::test;

namespace {

constexpr int ImageCount = 200;
constexpr int Rounds = 21;
const char* const CacheName = "LatticeBench";

struct Fixture {
    TestHTTPServer server;
    std::vector<std::string> urls;

    Fixture() {
        // A 24 × 24 avatar with some detail, so the decoder has work to do.
        std::vector<std::uint8_t> rgba(24 * 24 * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
        const Data png = *UIImagePNGRepresentation(UIImage::imageWithCGImage(CGImage::createWithRGBA(24, 24, rgba.data(), 96)));
        const std::string body(png.begin(), png.end());
        server.setFallback([body](const RecordedRequest&) { return Reply::text(body, "image/png"); });
        for (int i = 0; i < ImageCount; ++i) urls.push_back(server.url("/img/" + std::to_string(i) + ".png"));
        LTURLCache::setSharedCache(make<LTURLCache>(CacheName));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Stops the main loop as the last request ends, so a pass's time is the
// loads' own, not rounded up to the end of a run of the loop.
struct Counter : Object, LTURLRequestDelegate {
    int ended = 0;
    int failed = 0;
    void requestDidFinishLoad(LTURLRequest&) override { end(); }
    void requestDidFailLoadWithError(LTURLRequest&, const Error&) override {
        ++failed;
        end();
    }
    void end() {
        if (++ended == ImageCount) RunLoop::main().stop();
    }
};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A way's wall-clock time and the main thread's CPU time in it.
struct Pass {
    double ms = 0;
    double cpuMs = 0;
};

// Sends every request (decoding images, or keeping the bytes) and runs the
// loop until all have ended; false when one failed.
bool loadAll(bool decode) {
    auto counter = make<Counter>();
    std::vector<Ref<LTURLRequest>> requests;
    requests.reserve(ImageCount);
    for (const std::string& url : fixture().urls) {
        auto request = LTURLRequest::requestWithURL(url, counter);
        if (decode) request->setResponse(make<LTURLImageResponse>());
        else request->setResponse(make<LTURLDataResponse>());
        requests.push_back(request);
        request->send();
    }
    while (counter->ended < ImageCount) RunLoop::main().runMode(DefaultRunLoopMode, 1);
    return counter->failed == 0;
}

// A fresh cache object on the same folder: memory empty, and every disk
// write of the previous one landed (its destructor waits for them).
void reopenCache() {
    LTURLCache::setSharedCache(nullptr);
    LTURLCache::setSharedCache(make<LTURLCache>(CacheName));
}

Pass loaderCold(bool decode, bool* ok) {
    reopenCache();
    LTURLCache::sharedCache()->removeAll(true);
    LTURLRequestQueue::setMainQueue(make<LTURLRequestQueue>());
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    *ok = loadAll(decode) && *ok;
    return {millisecondsSince(start), threadCpuMs() - cpuStart};
}

Pass loaderWarm(bool* ok) {
    reopenCache();
    LTURLRequestQueue::setMainQueue(make<LTURLRequestQueue>());
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    *ok = loadAll(true) && *ok;
    return {millisecondsSince(start), threadCpuMs() - cpuStart};
}

size_t collect(char* bytes, size_t size, size_t count, void* buffer) {
    static_cast<std::string*>(buffer)->append(bytes, size * count);
    return size * count;
}

// Plain libcurl: five transfers at once on one multi handle, each image
// decoded as its transfer ends.
Pass plainCurl(CURLM* multi, bool decode, bool* ok) {
    // The loader's disk writes of the pass before have landed.
    reopenCache();
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    std::map<CURL*, std::string> bodies;
    size_t next = 0;
    int running = 0, done = 0;
    auto addNext = [&] {
        CURL* easy = curl_easy_init();
        std::string& body = bodies[easy];
        curl_easy_setopt(easy, CURLOPT_URL, fixture().urls[next++].c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_multi_add_handle(multi, easy);
    };
    while (next < 5) addNext();
    while (done < ImageCount) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            curl_multi_remove_handle(multi, easy);
            auto body = bodies.find(easy);
            if (decode) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(body->second.data());
                Ref<UIImage> image = UIImage::decode(std::span<const std::uint8_t>(bytes, body->second.size()), 1, nullptr);
                if (!image) *ok = false;
                benchmark::DoNotOptimize(image);
            }
            bodies.erase(body);
            curl_easy_cleanup(easy);
            ++done;
            if (next < fixture().urls.size()) addNext();
        }
        if (done < ImageCount) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    return {millisecondsSince(start), threadCpuMs() - cpuStart};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void LoaderAgainstCurl(benchmark::State& state) {
    fixture();
    CURLM* multi = curl_multi_init();
    bool ok = true;
    // One unmeasured round: connections, decoder modules and threads up.
    plainCurl(multi, true, &ok);
    loaderCold(true, &ok);
    loaderWarm(&ok);
    std::map<std::string, std::vector<double>> times;
    for (auto _ : state) {
        const Pass curl = plainCurl(multi, true, &ok);
        const Pass cold = loaderCold(true, &ok);
        const Pass warm = loaderWarm(&ok);
        const Pass curlRaw = plainCurl(multi, false, &ok);
        const Pass coldRaw = loaderCold(false, &ok);
        times["curl_ms"].push_back(curl.ms);
        times["cold_ms"].push_back(cold.ms);
        times["warm_ms"].push_back(warm.ms);
        times["curl_raw_ms"].push_back(curlRaw.ms);
        times["cold_raw_ms"].push_back(coldRaw.ms);
        times["cold_ratio"].push_back(cold.ms / curl.ms);
        times["warm_ratio"].push_back(warm.ms / curl.ms);
        times["raw_ratio"].push_back(coldRaw.ms / curlRaw.ms);
        times["curl_main_cpu_ms"].push_back(curl.cpuMs);
        times["cold_main_cpu_ms"].push_back(cold.cpuMs);
        times["warm_main_cpu_ms"].push_back(warm.cpuMs);
        times["cold_main_cpu_ratio"].push_back(cold.cpuMs / curl.cpuMs);
    }
    curl_multi_cleanup(multi);
    reopenCache();
    if (!ok) state.SkipWithError("a load or decode failed");
    for (const auto& [name, values] : times) state.counters[name] = median(values);
}

} // namespace

BENCHMARK(LoaderAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(Rounds);
