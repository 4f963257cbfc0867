// What the loader's tests share: a private cache and queue per test (test
// programs run side by side on one test home), a fixed clock, small images,
// and a delegate that records what a request heard.
#pragma once

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

namespace zd::test {

inline Ref<UIImage> solidImage(size_t width, size_t height) {
    std::vector<std::uint8_t> rgba(width * height * 4, 0x80);
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(width, height, rgba.data(), width * 4));
}

inline std::string pngOf(size_t width, size_t height) {
    const Data png = *UIImagePNGRepresentation(solidImage(width, height));
    return std::string(png.begin(), png.end());
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        cacheName = std::string("Lattice-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid());
        cache = make<LTURLCache>(cacheName);
        LTURLCache::setSharedCache(cache);
        queue = make<LTURLRequestQueue>();
        LTURLRequestQueue::setMainQueue(queue);
        Clock::setFixedNow(Date{1'800'000'000});
    }
    void TearDown() override {
        queue->cancelAllRequests();
        cache->removeAll(true);
        LTURLRequestQueue::setMainQueue(nullptr);
        LTURLCache::setSharedCache(nullptr);
        Clock::setFixedNow(std::nullopt);
    }

    // Runs the main loop until done() or the time is up (by default a
    // safety limit; a wait meant to end unmet gives its own).
    template <typename Done> bool runUntil(Done done, double seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) RunLoop::main().runMode(DefaultRunLoopMode, 0.02);
        return done();
    }

    std::string cacheName;
    Ref<LTURLCache> cache;
    Ref<LTURLRequestQueue> queue;
};

// Records every message a request sent it, in order.
struct RecordingDelegate : Object, LTURLRequestDelegate {
    std::vector<std::string> events;
    std::optional<Error> error;
    std::function<void(LTURLRequest&)> onFinish;

    void requestDidStartLoad(LTURLRequest&) override { events.push_back("start"); }
    void requestDidUploadData(LTURLRequest&) override { events.push_back("upload"); }
    void requestDidFinishLoad(LTURLRequest& r) override {
        events.push_back("finish");
        if (onFinish) onFinish(r);
    }
    void requestDidFailLoadWithError(LTURLRequest&, const Error& e) override {
        events.push_back("fail");
        error = e;
    }
    void requestDidCancelLoad(LTURLRequest&) override { events.push_back("cancel"); }

    bool ended() const {
        return !events.empty() && (events.back() == "finish" || events.back() == "fail" || events.back() == "cancel");
    }
};

} // namespace zd::test
