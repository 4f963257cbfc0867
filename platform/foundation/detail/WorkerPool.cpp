#include "platform/foundation/detail/WorkerPool.h"

#include "platform/foundation/Log.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace zd::detail {

namespace {
constexpr int maximumThreads = 64;
constexpr auto idleLifetime = std::chrono::seconds(10);
} // namespace

struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int idle = 0;

    void work() {
        pthread_setname_np(pthread_self(), "zd-worker");
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            bool gotWork = workArrived.wait_for(lock, idleLifetime, [&] { return !jobs.empty(); });
            --idle;
            if (!gotWork) break;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // release what the job captured before idling
            lock.lock();
        }
        --threads;
    }
};

WorkerPool& WorkerPool::shared() {
    // Never destroyed: workers may still be finishing jobs while the process exits.
    static WorkerPool* pool = [] {
        auto* p = new WorkerPool;
        p->state_ = new State;
        return p;
    }();
    return *pool;
}

void WorkerPool::submit(std::function<void()> job) {
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    state.jobs.push_back(std::move(job));
    // Idle workers not yet woken will each take one of the queued jobs.
    if (static_cast<int>(state.jobs.size()) > state.idle && state.threads < maximumThreads) {
        ++state.threads;
        std::thread([&state] { state.work(); }).detach();
    }
    state.workArrived.notify_one();
}

} // namespace zd::detail
