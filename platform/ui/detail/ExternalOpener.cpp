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
    pid_t pid = 0;
    int status = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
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
