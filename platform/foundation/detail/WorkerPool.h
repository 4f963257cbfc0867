// The threads that operation queues run their operations on.
//
// One pool serves every queue. It grows a thread whenever work arrives and
// no thread is idle (up to a cap), and lets a thread go after it has idled a
// while, so blocking operations on one queue never starve another queue.
// The pool lives for the whole process.
#pragma once

#include <functional>

namespace zd::detail {

class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(std::function<void()> job);

private:
    WorkerPool() = default;
    struct State;
    State* state_ = nullptr;
};

} // namespace zd::detail
