/*
 * Runs one operation and tells those that wait for it. start leads through main to finish, which
 * wakes blocked threads, runs the completion block and then passes word to the queues involved.
 * Links to dependencies are strong and links back to dependents weak, so the two do not keep each
 * other alive; mutex_ guards both lists and the completion block, while the state flags are
 * atomic.
 */
#include "platform/foundation/Operation.h"

#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <stdexcept>

namespace zd {

Operation::~Operation() = default;

void Operation::start() {
    if (isFinished() || isExecuting()) throw std::logic_error("Operation started twice");
    // finish still runs, so waiters, dependents and the completion block hear of a cancelled
    // operation too.
    if (isCancelled()) {
        finish();
        return;
    }
    setExecuting(true);
    main();
    finish();
}

void Operation::cancel() {
    if (isCancelled() || isFinished()) return;
    cancelled_ = true;
    // A cancelled operation no longer waits for its dependencies.
    if (Ref<OperationQueue> owner = queue()) owner->dispatch();
}

bool Operation::isReady() const {
    if (isCancelled()) return true;
    std::lock_guard lock(mutex_);
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const Ref<Operation>& dependency) { return dependency->isFinished(); });
}

void Operation::addDependency(const Ref<Operation>& operation) {
    if (!operation || operation.get() == this) throw std::logic_error("An operation cannot depend on itself");
    {
        std::lock_guard lock(mutex_);
        if (std::find(dependencies_.begin(), dependencies_.end(), operation) != dependencies_.end()) return;
        dependencies_.push_back(operation);
    }
    // The two locks are taken one after the other, so two operations being linked on different
    // threads cannot each hold one and wait for the other.
    std::lock_guard lock(operation->mutex_);
    operation->dependents_.push_back(weakSelf<Operation>());
}

void Operation::removeDependency(const Ref<Operation>& operation) {
    {
        std::lock_guard lock(mutex_);
        std::erase(dependencies_, operation);
    }
    if (Ref<OperationQueue> owner = queue()) owner->dispatch();
}

std::vector<Ref<Operation>> Operation::dependencies() const {
    std::lock_guard lock(mutex_);
    return dependencies_;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    completionBlock_ = std::move(block);
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    finishedChanged_.wait(lock, [&] { return isFinished(); });
}

void Operation::finish() {
    Ref<OperationQueue> owner;
    std::vector<Weak<Operation>> dependents;
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        executing_ = false;
        // Set under the lock, so a waiter cannot test the flag, miss the change and then sleep
        // through the notify.
        finished_ = true;
        owner = queue_.lock();
        dependents.swap(dependents_);
        // Swapped out so the block runs without the lock held and may call this operation's own
        // methods.
        completion.swap(completionBlock_);
    }
    finishedChanged_.notify_all();
    // The queue may hold the last reference to this operation.
    Ref<Operation> keepAlive = self<Operation>();
    if (completion) completion();
    if (owner) owner->operationFinished(keepAlive);
    for (const Weak<Operation>& weakDependent : dependents) {
        if (Ref<Operation> dependent = weakDependent.lock())
            if (Ref<OperationQueue> dependentQueue = dependent->queue(); dependentQueue && dependentQueue != owner)
                dependentQueue->dispatch();
    }
}

} // namespace zd
