#include "platform/ui/detail/ExternalOpener.h"

#include "platform/foundation/Log.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace zd::detail {

bool openWithDesktop(const std::string& url) {
    // "--" is not understood by xdg-open; a URL never starts with "-"
    // because the application only hands out URLs with a scheme.
    if (url.empty() || url[0] == '-') return false;
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    // The opener starts with no signal blocked and SIGINT and SIGTERM at
    // their default action, whatever the application keeps blocked for
    // itself, so it (and what it opens) can still be stopped.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stopSignals;
    sigemptyset(&none);
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stopSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int status = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) {
        zlog("Could not start xdg-open (error %d)", status);
        return false;
    }
    // Reap the child without blocking the main thread.
    std::thread([pid] {
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }).detach();
    return true;
}

} // namespace zd::detail
