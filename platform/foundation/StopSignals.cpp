#include "platform/foundation/StopSignals.h"

#include <cerrno>
#include <mutex>

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>

namespace zd {
namespace {

pthread_t signalThread;

// A thread that a shared library started before main() has the signals
// unblocked; one sent there is handed on to the thread that reads the
// descriptor, where it waits, blocked, to be read.
void forwardToSignalThread(int signal) { pthread_kill(signalThread, signal); }

// Runs in the child between fork and exec: async-signal-safe calls only.
void unblockInChild() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

int StopSignals::open() {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, unblockInChild); });

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        errno = error;
        return -1;
    }
    signalThread = pthread_self();
    struct sigaction forward = {};
    forward.sa_handler = forwardToSignalThread;
    sigfillset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &forward, nullptr) != 0 || sigaction(SIGTERM, &forward, nullptr) != 0) return -1;
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace zd
