#include "platform/ui/detail/ExternalProgram.h"

#include "platform/foundation/Log.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace zd::detail {

namespace {

std::vector<std::vector<std::string>>& launched() {
    static std::vector<std::vector<std::string>> programs;
    return programs;
}

bool starts = false;

} // namespace

bool spawnDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The program starts with no signal blocked and SIGINT and SIGTERM at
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
    int status = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) {
        zlog("Could not start %s (error %d)", argv[0], status);
        return false;
    }
    // Reap the child without blocking the main thread.
    std::thread([pid] {
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }).detach();
    return true;
}

bool launchExternalProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    launched().push_back(argv);
    if (!starts) return true;
    return spawnDetached(argv);
}

const std::vector<std::vector<std::string>>& launchedExternalPrograms() { return launched(); }

void clearLaunchedExternalPrograms() { launched().clear(); }

void setStartsExternalPrograms(bool value) { starts = value; }

bool startsExternalPrograms() { return starts; }

bool isProgramInPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

} // namespace zd::detail
