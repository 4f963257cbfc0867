// The process entry: the bare application shell, run headless.
//
// It sets up the main run loop, says that it launched, and serves the loop
// until SIGINT or SIGTERM asks it to stop; then it saves the user defaults
// and exits with status 0. The signals arrive through a signalfd on the main
// loop, so shutting down runs as ordinary main-thread work, never inside a
// signal handler.
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <csignal>
#include <cstring>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Blocks the stop signals before any other thread exists, so every thread
// inherits the mask and only the signalfd sees them.
int openStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

int main() {
    int stopSignals = openStopSignals();
    if (stopSignals < 0) {
        zd::zlog("Cannot watch for stop signals: %s", std::strerror(errno));
        return 1;
    }

    zd::RunLoop& loop = zd::RunLoop::main();
    int received = 0;
    loop.addFdSource(stopSignals, zd::RunLoop::Readable, [&](unsigned) {
        signalfd_siginfo info{};
        while (::read(stopSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            received = static_cast<int>(info.ssi_signo);
        if (received) zd::RunLoop::main().stop();
    });

    const zd::Bundle& bundle = zd::Bundle::main();
    zd::zlog("%s %s launched (headless shell); stop with Ctrl-C", bundle.displayName().c_str(),
             bundle.shortVersion().c_str());
    while (!received) loop.run();

    zd::UserDefaults::standard().synchronize();
    zd::zlog("%s stopped by %s", bundle.displayName().c_str(), sigabbrev_np(received));
    ::close(stopSignals);
    return 0;
}
