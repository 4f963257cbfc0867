/*
 * Starts other programs without waiting for them, and keeps a list of what was asked for.
 * launchExternalProgram() records every valid request and starts it only when the switch is on;
 * spawnDetached() starts a program whatever the switch says and records nothing. The list and the
 * switch are plain statics without a lock, so use them from one thread.
 */
#include "platform/ui/detail/ExternalProgram.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/SpawnProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace zd::detail {

namespace {

std::vector<std::vector<std::string>>& launched() {
    static std::vector<std::vector<std::string>> programs;
    return programs;
}

// Off until set: a launch is then only recorded and still answers true.
bool starts = false;

} // namespace

bool spawnDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    pid_t pid = 0;
    if (int status = spawnProgram(arguments, &pid); status != 0) {
        zlog("Could not start %s (error %d)", arguments[0].c_str(), status);
        return false;
    }
    // Reap the child without blocking the main thread.
    std::thread([pid] {
        int ignored = 0;
        // Returns when the child ends, so the thread lives as long as the program. The exit status
        // is dropped: true from spawnDetached() means started, not succeeded.
        waitpid(pid, &ignored, 0);
    }).detach();
    return true;
}

bool launchExternalProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // Recorded before the start is tried, so a program that fails to start is listed too.
    launched().push_back(argv);
    if (!starts) return true;
    return spawnDetached(argv);
}

// This is the live list, not a copy: later launches and clears show through the reference.
const std::vector<std::vector<std::string>>& launchedExternalPrograms() { return launched(); }

void clearLaunchedExternalPrograms() { launched().clear(); }

void setStartsExternalPrograms(bool value) { starts = value; }

bool startsExternalPrograms() { return starts; }

bool isProgramInPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    const char* path = std::getenv("PATH");
    // The default folders serve only when PATH is unset; a PATH that is set but empty finds
    // nothing.
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry traditionally means the current folder; here it is skipped.
        if (folder.empty()) continue;
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

} // namespace zd::detail
