/*
 * Turns the options into posix_spawn file actions and attributes, starts the program and returns
 * the spawn call's error number without waiting.
 */
#include "platform/foundation/SpawnProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace zd {

int spawnProgram(const std::vector<std::string>& argv, pid_t* pid, const SpawnOptions& options) {
    if (argv.empty() || argv[0].empty()) return EINVAL;
    // posix_spawnp wants mutable char pointers. They point into these copies, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copies = argv;
    std::vector<char*> arguments;
    for (std::string& argument : copies) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.discardOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the order added, so with discardOutput also set this replaces /dev/null
    // on descriptor 1 while 2 stays discarded.
    if (options.standardOutput != -1) posix_spawn_file_actions_adddup2(&actions, options.standardOutput, 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stopSignals;
    sigemptyset(&none);
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    // An ignored signal stays ignored across exec, so clearing the mask alone would not be enough.
    posix_spawnattr_setsigdefault(&attributes, &stopSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        // Group 0 means the child's own process id.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    int error = posix_spawnp(pid, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace zd
