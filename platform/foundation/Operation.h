// Operation: one unit of work that an OperationQueue runs.
//
// A plain operation overrides main(); the queue calls start() on one of its
// worker threads, which runs main() and marks the operation finished. An
// asynchronous operation (an HTTP request) overrides start() instead: it
// calls setExecuting(true), hands its work elsewhere and returns at once,
// and later calls finish() from whatever thread completes it; the queue
// starts the next operation only then. An operation waits for all its
// dependencies to finish, even those on other queues; a cancelled one is
// ready at once, and the default start() finishes it without running main().
#pragma once

#include "platform/foundation/Object.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zd {

class OperationQueue;

class Operation : public Object {
public:
    enum QueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    ~Operation() override;

    // Runs main() unless cancelled, then finishes. Asynchronous operations
    // override it and call finish() later.
    virtual void start();
    virtual void main() {}
    // Marks the operation cancelled; work in main() checks isCancelled().
    virtual void cancel();

    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }
    // True when cancelled or when every dependency has finished.
    bool isReady() const;

    void addDependency(const Ref<Operation>& operation);
    void removeDependency(const Ref<Operation>& operation);
    std::vector<Ref<Operation>> dependencies() const;

    // Among ready operations a queue starts the higher priority first, then
    // the earlier added. Any int is accepted; the named values are usual.
    int queuePriority() const { return priority_.load(); }
    void setQueuePriority(int priority) { priority_ = priority; }

    // Runs once, on the thread that finishes the operation, before its queue
    // lets it go (so waiting for the queue waits for completion blocks too).
    void setCompletionBlock(std::function<void()> block);

    // Blocks until finished. Never call it from the thread the operation
    // needs to finish.
    void waitUntilFinished();

    // The queue the operation was added to, while it is alive.
    Ref<OperationQueue> queue() const { return queue_.lock(); }

protected:
    void setExecuting(bool executing) { executing_ = executing; }
    // Marks the operation finished, runs the completion block, then tells
    // its queue and its dependents' queues. Later calls do nothing.
    void finish();

private:
    friend class OperationQueue;

    mutable std::mutex mutex_;
    std::condition_variable finishedChanged_;
    std::vector<Ref<Operation>> dependencies_;
    std::vector<Weak<Operation>> dependents_;
    std::function<void()> completionBlock_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> executing_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<int> priority_ = Normal;

    // Owned by the queue, under its lock.
    Weak<OperationQueue> queue_;
    std::uint64_t queueSequence_ = 0;
    bool dispatched_ = false;
};

// An operation that runs a function.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
    void main() override {
        if (block_) block_();
    }

private:
    std::function<void()> block_;
};

} // namespace zd
