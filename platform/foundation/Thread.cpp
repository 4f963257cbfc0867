#include "platform/foundation/Thread.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <pthread.h>

namespace zd {

struct Thread::Impl {
    std::thread thread;
    std::shared_ptr<RunLoop> loop;
    std::atomic<bool> exitRequested = false;
    std::mutex mutex;
    std::condition_variable loopReady;
};

Thread::Thread(std::string name) : name_(std::move(name)), impl_(std::make_shared<Impl>()) {}

Thread::~Thread() {
    stop();
    join();
}

void Thread::start() {
    if (impl_->thread.joinable() || impl_->loop) throw std::logic_error("Thread started twice");
    std::shared_ptr<Impl> impl = impl_;
    impl->thread = std::thread([impl, name = name_] {
        // The kernel keeps 15 bytes of a thread's name.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        std::shared_ptr<RunLoop> loop = RunLoop::currentShared();
        {
            std::lock_guard lock(impl->mutex);
            impl->loop = loop;
        }
        impl->loopReady.notify_all();
        // Work on this thread may stop its loop (to let a step finish); only
        // Thread::stop() ends the thread.
        while (!impl->exitRequested.load()) loop->run();
    });
    std::unique_lock lock(impl_->mutex);
    impl_->loopReady.wait(lock, [&] { return impl_->loop != nullptr; });
}

RunLoop& Thread::runLoop() {
    if (!impl_->loop) throw std::logic_error("Thread::runLoop() before start()");
    return *impl_->loop;
}

void Thread::stop() {
    impl_->exitRequested = true;
    if (impl_->loop) impl_->loop->stop();
}

void Thread::join() {
    if (!impl_->thread.joinable()) return;
    // The last reference may be dropped by work on the thread itself.
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        impl_->thread.detach();
        return;
    }
    impl_->thread.join();
}

} // namespace zd
