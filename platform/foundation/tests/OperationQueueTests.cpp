/*
 * Checks how OperationQueue decides what may start: the concurrency limit, suspension,
 * dependencies, priority, cancelling, and operations that finish long after start() has returned.
 * The helper classes make timing visible, by recording order, holding blocks inside the queue or
 * finishing on demand. Tests that depend on the full set of operations being present suspend the
 * queue, add everything and then resume it. Blocks capture locals by reference, so each test waits
 * for its queue to empty before those locals go away.
 */
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zd;

namespace {

// Collects the order in which operations ran.
class Trace {
public:
    void add(std::string step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    // Returns a copy made under the lock, so the caller can compare it while workers may still be
    // adding.
    std::vector<std::string> steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

// Holds every operation that enters until opened.
class Gate {
public:
    // Counts itself in and records the peak before blocking, then wakes waitForInside(). The wait
    // tests open_, so a block that arrives after open() goes straight through instead of waiting
    // for a notification that has already been sent.
    void pass() {
        std::unique_lock lock(mutex_);
        ++inside_;
        peak_ = std::max(peak_, inside_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --inside_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns false after ten seconds, so a queue that starts too few operations fails the test
    // instead of hanging it.
    bool waitForInside(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return inside_ == count; });
    }
    int peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    mutable std::mutex mutex_;
    // Shared by two kinds of waiter, blocks held in pass() and the test in waitForInside(), which
    // is why every notification goes to all.
    std::condition_variable changed_;
    int inside_ = 0, peak_ = 0;
    bool open_ = false;
};

// An operation that returns from start() at once and finishes when told, the
// way an HTTP request finishes on the network thread.
class AsyncOperation : public Operation {
public:
    explicit AsyncOperation(Thread& thread) : thread_(thread) {}
    void start() override {
        // Set before started, because the test polls started and then expects isExecuting() to be
        // true.
        setExecuting(true);
        started = true;
    }
    void finishOnItsThread() {
        // The queued lambda holds its own reference, keeping the operation alive until the other
        // thread has run finish().
        auto self = this->self<AsyncOperation>();
        thread_.runLoop().perform([self] { self->finish(); });
    }
    std::atomic<bool> started = false;

private:
    // Only a reference, so the thread must outlive the operation.
    Thread& thread_;
};

// An operation that stops as soon as it is cancelled, freeing its slot.
class StopsWhenCancelled : public Operation {
public:
    void start() override {
        // An operation cancelled while waiting still has to finish, or the queue would never
        // empty. It leaves started false, so that flag means real work began.
        if (isCancelled()) {
            finish();
            return;
        }
        setExecuting(true);
        started = true;
    }
    // Sets the cancelled flag first, then finishes on the cancelling thread if the operation is
    // running. One that has not started is left for start() to finish. The pause keeps
    // cancelAllOperations() busy here while the queue has a free slot, which is when a waiting
    // operation could wrongly be started.
    void cancel() override {
        Operation::cancel();
        if (!started) return;
        finish();
        // Time for the queue to hand the freed slot on, on its own thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::atomic<bool> started = false;
};

class ObservedQueue : public OperationQueue {
public:
    std::atomic<int> finishedSeen = 0;

protected:
    // Counts through an atomic, so the test can read it whichever thread the queue calls this hook
    // on.
    void operationDidFinish(const Ref<Operation>&) override { ++finishedSeen; }
};

} // namespace

TEST(OperationQueue, NeverRunsMoreThanTheLimitAtOnce) {
    auto queue = make<OperationQueue>();
    queue->setMaxConcurrentOperationCount(2);
    Gate gate;
    for (int i = 0; i < 6; ++i) queue->addOperationWithBlock([&] { gate.pass(); });
    ASSERT_TRUE(gate.waitForInside(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // room for a third to start wrongly
    // The count includes running operations as well as waiting ones: two inside the gate and four
    // behind them.
    EXPECT_EQ(queue->operationCount(), 6u);
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(gate.peak(), 2);
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, SuspendedQueueStartsNothingUntilResumed) {
    auto queue = make<OperationQueue>();
    queue->setSuspended(true);
    std::atomic<int> ran = 0;
    for (int i = 0; i < 3; ++i) queue->addOperationWithBlock([&] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(queue->operationCount(), 3u);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 3);
}

TEST(OperationQueue, DependenciesOrderWorkEvenAcrossQueues) {
    auto queue = make<OperationQueue>();
    auto other = make<OperationQueue>();
    Trace trace;
    auto a = make<BlockOperation>([&] { trace.add("a"); });
    auto b = make<BlockOperation>([&] { trace.add("b"); });
    auto c = make<BlockOperation>([&] { trace.add("c"); });
    c->addDependency(b);
    b->addDependency(a);
    EXPECT_FALSE(c->isReady());
    // Added in the reverse of the order they must run, so only the dependencies can produce a, b,
    // c.
    queue->addOperation(c);
    queue->addOperation(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(trace.steps().empty()) << "nothing runs before its dependency";
    other->addOperation(a);
    // Waiting on this queue alone is enough: c finishes last, and it cannot start until a, on the
    // other queue, has finished.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(OperationQueue, HigherPriorityStartsFirstThenOrderOfAdding) {
    auto queue = make<OperationQueue>();
    // With one slot, the order of the trace is the order in which operations were started.
    queue->setMaxConcurrentOperationCount(1);
    queue->setSuspended(true);
    Trace trace;
    auto add = [&](std::string name, int priority) {
        // The name is captured by value because the parameter is gone by the time the block runs.
        auto operation = make<BlockOperation>([&trace, name] { trace.add(name); });
        operation->setQueuePriority(priority);
        queue->addOperation(operation);
    };
    add("low", Operation::Low);
    add("normal1", Operation::Normal);
    // Priorities are not limited to the named levels; this one ranks ahead of High.
    add("head", 10);
    add("normal2", Operation::Normal);
    add("high", Operation::High);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"head", "high", "normal1", "normal2", "low"}));
}

TEST(OperationQueue, CancelAllFinishesWaitingOperationsWithoutRunningThem) {
    auto queue = make<OperationQueue>();
    queue->setSuspended(true);
    std::atomic<int> ran = 0, completed = 0;
    auto blocker = make<BlockOperation>([] {});
    std::vector<Ref<Operation>> operations;
    for (int i = 0; i < 4; ++i) {
        auto operation = make<BlockOperation>([&] { ++ran; });
        operation->addDependency(blocker); // never added: only cancelling frees them
        operation->setCompletionBlock([&] { ++completed; });
        queue->addOperation(operation);
        operations.push_back(operation);
    }
    queue->cancelAllOperations();
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 0);
    // Completion blocks run for cancelled operations too, and must have run before the wait above
    // returns.
    EXPECT_EQ(completed, 4);
    for (const auto& operation : operations) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
    }
}

TEST(OperationQueue, CancelAllStartsNoneOfTheWaitingInASlotItFrees) {
    auto queue = make<OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    auto running = make<StopsWhenCancelled>();
    auto waiting = make<StopsWhenCancelled>();
    queue->addOperation(running);
    queue->addOperation(waiting);
    // Polls for about a second at least, since the running operation must hold the only slot
    // before everything is cancelled.
    for (int i = 0; i < 1000 && !running->started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(running->started);
    queue->cancelAllOperations();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(waiting->started) << "the slot the running one gave up was not handed on";
    EXPECT_TRUE(waiting->isCancelled());
}

TEST(OperationQueue, AsynchronousOperationHoldsItsSlotUntilItFinishes) {
    // Declared before the operations so that it is destroyed after them; they keep a reference to
    // it.
    Thread network("zd-test-net");
    network.start();
    auto queue = make<ObservedQueue>();
    queue->setMaxConcurrentOperationCount(1);
    auto first = make<AsyncOperation>(network);
    auto second = make<AsyncOperation>(network);
    queue->addOperation(first);
    queue->addOperation(second);

    for (int i = 0; i < 1000 && !first->started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(first->started);
    EXPECT_TRUE(first->isExecuting());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(second->started) << "start() returned, but the first has not finished";
    EXPECT_EQ(queue->operationCount(), 2u);

    first->finishOnItsThread();
    first->waitUntilFinished();
    // The first being finished does not mean the queue has already handed on its slot, so the
    // second's start is polled for.
    for (int i = 0; i < 1000 && !second->started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(second->started);
    second->finishOnItsThread();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->finishedSeen, 2);
    EXPECT_FALSE(first->isExecuting());
}

TEST(OperationQueue, MisuseIsRefused) {
    auto queue = make<OperationQueue>();
    auto other = make<OperationQueue>();
    // Suspended so the operation stays waiting, and the second add is refused for being queued
    // already rather than for having finished.
    queue->setSuspended(true);
    auto operation = make<BlockOperation>([] {});
    queue->addOperation(operation);
    EXPECT_THROW(queue->addOperation(operation), std::logic_error);
    EXPECT_THROW(other->addOperation(operation), std::logic_error);
    // An operation waiting for itself could never become ready.
    EXPECT_THROW(operation->addDependency(operation), std::logic_error);

    auto done = make<BlockOperation>([] {});
    // Started by hand, outside any queue, a block operation has finished by the time start()
    // returns.
    done->start();
    EXPECT_TRUE(done->isFinished());
    EXPECT_THROW(queue->addOperation(done), std::logic_error);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
}
