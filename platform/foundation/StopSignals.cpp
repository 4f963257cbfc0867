#include "platform/foundation/StopSignals.h"

#include <cerrno>
#include <mutex>

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zd {
namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
void unblockInChild() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// A library may start a thread before main (a script engine's collector
// does), and that thread does not block the signals: one delivered there
// would end the process. It blocks them from then on and sends the signal
// again to the process, where it waits for the descriptor. Async-signal-safe
// calls only.
void passToDescriptor(int signal) {
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    kill(getpid(), signal);
}

} // namespace

int StopSignals::open() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        pthread_atfork(nullptr, nullptr, unblockInChild);
        struct sigaction action {};
        action.sa_handler = passToDescriptor;
        action.sa_flags = SA_RESTART;
        sigfillset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });

    sigset_t signals = stopSignals();
    if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        errno = error;
        return -1;
    }
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace zd
