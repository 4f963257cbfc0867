// The foundation's hot paths: main-thread hand-off, timers, queue dispatch
// and building the large Values that forum replies turn into.
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace zd;

// Performs queued from another thread and served by the loop.
static void BM_PerformFromWorkerToLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    RunLoop& loop = RunLoop::current();
    for (auto _ : state) {
        int ran = 0;
        std::thread poster([&] {
            for (int i = 0; i < count; ++i) loop.perform([&ran] { ++ran; });
        });
        poster.join();
        while (ran < count) loop.runMode(DefaultRunLoopMode, 0);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PerformFromWorkerToLoop)->Arg(1000)->Arg(10000);

// Many timers scheduled at once, all fired in order.
static void BM_ScheduleAndFireTimers(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    RunLoop& loop = RunLoop::current();
    for (auto _ : state) {
        int fired = 0;
        auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            auto timer = make<Timer>(0, false, [&fired](Timer&) { ++fired; });
            timer->setFireDate(now - std::chrono::microseconds(count - i));
            loop.addTimer(timer, DefaultRunLoopMode);
        }
        while (fired < count) loop.runMode(DefaultRunLoopMode, 0);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScheduleAndFireTimers)->Arg(100)->Arg(2000);

// Small operations through a queue of four, as requests go through the shared queue.
static void BM_OperationQueueThroughput(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    auto queue = make<OperationQueue>();
    queue->setMaxConcurrentOperationCount(4);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) queue->addOperationWithBlock([] {});
        queue->waitUntilAllOperationsAreFinished();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OperationQueueThroughput)->Arg(1000);

// A thread list of the size a forum reply carries: records of ten fields.
static void BM_BuildReplyValue(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Array threads;
        threads.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            Dictionary thread;
            thread.reserve(10);
            thread.appendUnchecked("threadid", i);
            thread.appendUnchecked("title", "A thread title of ordinary length");
            thread.appendUnchecked("postusername", "someone");
            thread.appendUnchecked("replycount", 42);
            thread.appendUnchecked("views", 1234);
            thread.appendUnchecked("lastpost", "2 hours ago");
            thread.appendUnchecked("sticky", false);
            thread.appendUnchecked("rating", Value::decimal("4.50"));
            thread.appendUnchecked("prefix", Value());
            thread.appendUnchecked("preview", "The first lines of the first post of the thread...");
            threads.emplace_back(std::move(thread));
        }
        Value reply(Dictionary{{"success", true}, {"data", Value(std::move(threads))}});
        benchmark::DoNotOptimize(reply);
        Value copy = reply; // replies are copied into table items
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BuildReplyValue)->Arg(1000)->Arg(10000);
