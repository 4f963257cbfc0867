/*
 * Routes SIGINT and SIGTERM into a signalfd by blocking their normal delivery, and undoes that
 * blocking in forked children.
 */
#include "platform/foundation/StopSignals.h"

#include <cerrno>
#include <mutex>

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>

namespace zd {
namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
void unblockInChild() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

int StopSignals::open() {
    static std::once_flag registered;
    // At-fork handlers accumulate and cannot be removed, so repeated open() calls must register
    // just one.
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, unblockInChild); });

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // pthread_sigmask returns its error instead of setting errno.
    if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        errno = error;
        return -1;
    }
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace zd
