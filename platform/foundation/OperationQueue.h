// OperationQueue: runs operations on worker threads, a limited number at once.
//
// Operations start in order of priority and then of adding, once their
// dependencies have finished, while the queue is not suspended and fewer
// than maxConcurrentOperationCount are running. An operation leaves the
// queue when it finishes; subclasses learn of it through
// operationDidFinish(), called on the finishing thread without the queue's
// lock held. A queue keeps going only while something holds it: operations
// that have not started when the last reference goes are dropped unstarted.
#pragma once

#include "platform/foundation/Object.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zd {

class Operation;

class OperationQueue : public Object {
public:
    // As many at once as the worker pool allows.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    OperationQueue() = default;
    ~OperationQueue() override;

    // An operation belongs to one queue and is added once, before it starts;
    // adding it again, or after it started, throws std::logic_error.
    virtual void addOperation(const Ref<Operation>& operation);
    Ref<Operation> addOperationWithBlock(std::function<void()> block);

    // The operations not yet finished, in the order they were added.
    std::vector<Ref<Operation>> operations() const;
    size_t operationCount() const;

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    bool isSuspended() const;
    // A suspended queue starts nothing new; running operations go on.
    virtual void setSuspended(bool suspended);

    // Cancels every operation in the queue (through its own cancel()).
    virtual void cancelAllOperations();
    // Blocks until the queue is empty and every operationDidFinish() has
    // returned. Not from a thread its operations need.
    void waitUntilAllOperationsAreFinished();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

protected:
    virtual void operationDidFinish(const Ref<Operation>& operation) { (void)operation; }

private:
    friend class Operation;

    void operationFinished(const Ref<Operation>& operation);
    // Starts what may start now.
    void dispatch();
    int effectiveLimit() const;

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable emptied_;
    std::vector<Ref<Operation>> operations_;
    std::uint64_t nextSequence_ = 0;
    int maxConcurrent_ = DefaultMaxConcurrentOperationCount;
    int running_ = 0;
    int finishing_ = 0; // finished, their hook not yet run
    bool suspended_ = false;
};

} // namespace zd
