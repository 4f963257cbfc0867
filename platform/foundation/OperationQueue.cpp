/*
 * Keeps a list of operations and hands those that may start to the shared worker pool, up to a
 * limit. dispatch() is the only place that starts work, so whatever may let an operation start
 * (adding, a new limit, resuming, cancelling, finishing) ends by calling it. It picks under mutex_
 * and submits after unlocking; operationFinished() then takes the operation off the list, runs the
 * hook and dispatches again. mutex_ guards the list, the counters and the settings, and is not
 * held while a hook, cancel() or the pool is called.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/detail/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace zd {

namespace {
// What "as many as possible" means: the worker pool's own cap.
constexpr int unlimitedConcurrency = 64;
} // namespace

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(const Ref<Operation>& operation) {
    if (!operation) throw std::logic_error("Adding no operation to a queue");
    {
        std::lock_guard lock(mutex_);
        // The operation's lock is taken inside the queue's; code that needs both must keep this
        // order or risk a deadlock.
        std::lock_guard operationLock(operation->mutex_);
        // The weak reference expires with its queue, so dispatched_ is checked too: it still marks
        // an operation that a queue now gone had handed out.
        if (!operation->queue_.expired() || operation->dispatched_)
            throw std::logic_error("Operation is already in a queue");
        if (operation->isExecuting() || operation->isFinished())
            throw std::logic_error("Operation has already started");
        operation->queue_ = weakSelf<OperationQueue>();
        operation->queueSequence_ = nextSequence_++;
        operations_.push_back(operation);
    }
    // dispatch() locks mutex_ itself, and the mutex is not recursive, so the block above has to
    // end first.
    dispatch();
}

Ref<Operation> OperationQueue::addOperationWithBlock(std::function<void()> block) {
    auto operation = make<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

std::vector<Ref<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_.size();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(mutex_);
        // A count of -5 is stored as -1. Zero is kept as it is and lets nothing start until the
        // count is raised.
        maxConcurrent_ = count < 0 ? DefaultMaxConcurrentOperationCount : count;
    }
    dispatch();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(mutex_);
        suspended_ = suspended;
    }
    if (!suspended) dispatch();
}

void OperationQueue::cancelAllOperations() {
    // The waiting ones first: a running operation that ends on being
    // cancelled frees its slot at once, and a waiting one not yet cancelled
    // would start in it.
    std::vector<Ref<Operation>> waiting, running;
    {
        // The lists are copied so that cancel() runs unlocked: an operation that finishes on it
        // comes back through operationFinished(), which takes mutex_.
        std::lock_guard lock(mutex_);
        for (const Ref<Operation>& operation : operations_)
            (operation->dispatched_ ? running : waiting).push_back(operation);
    }
    for (const Ref<Operation>& operation : waiting) operation->cancel();
    for (const Ref<Operation>& operation : running) operation->cancel();
    dispatch();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    emptied_.wait(lock, [&] { return operations_.empty() && finishing_ == 0; });
}

// Reads maxConcurrent_ without locking, so the caller must hold mutex_. A setting of 3 gives 3;
// both -1 and 200 give 64.
int OperationQueue::effectiveLimit() const {
    return maxConcurrent_ < 0 ? unlimitedConcurrency : std::min(maxConcurrent_, unlimitedConcurrency);
}

void OperationQueue::dispatch() {
    std::vector<Ref<Operation>> starting;
    {
        std::lock_guard lock(mutex_);
        while (!suspended_ && running_ < effectiveLimit()) {
            Operation* best = nullptr;
            Ref<Operation> bestRef;
            for (const Ref<Operation>& candidate : operations_) {
                if (candidate->dispatched_ || !candidate->isReady()) continue;
                // The strict comparison keeps the earliest added among equals: with priorities 0,
                // 5, 5 the second operation is taken.
                if (!best || candidate->queuePriority() > best->queuePriority()) {
                    best = candidate.get();
                    bestRef = candidate;
                }
            }
            if (!best) break;
            // Marked and counted before unlocking, so that a dispatch() on another thread neither
            // picks it again nor goes over the limit.
            best->dispatched_ = true;
            ++running_;
            starting.push_back(std::move(bestRef));
        }
    }
    if (starting.empty()) return;
    Ref<OperationQueue> self = this->self<OperationQueue>();
    for (Ref<Operation>& operation : starting) {
        detail::WorkerPool::shared().submit([self, operation = std::move(operation)] {
            try {
                operation->start();
            } catch (const std::exception& error) {
                // Misuse inside an operation; finish it so the queue goes on.
                zlog("Operation on queue \"%s\" threw: %s", self->name().c_str(), error.what());
                operation->finish();
            }
        });
    }
}

void OperationQueue::operationFinished(const Ref<Operation>& operation) {
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(operations_.begin(), operations_.end(), operation);
        if (it != operations_.end()) {
            found = true;
            // An operation that finishes without having been dispatched took no slot, so it gives
            // none back.
            if (operation->dispatched_) --running_;
            operations_.erase(it);
            // Raised in the same locked step as the removal; otherwise a waiter could see an empty
            // list before the hook has run.
            ++finishing_;
        }
    }
    if (!found) return;
    operationDidFinish(operation);
    {
        std::lock_guard lock(mutex_);
        if (--finishing_ == 0 && operations_.empty()) emptied_.notify_all();
    }
    dispatch();
}

} // namespace zd
