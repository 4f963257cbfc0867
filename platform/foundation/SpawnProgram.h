// spawnProgram: starts another program from an argument vector, never
// through a shell.
//
// The program starts with no signal blocked and SIGINT and SIGTERM at their
// default action, whatever this process keeps blocked for itself
// (StopSignals blocks both), so that it, and what it starts, can still be
// stopped. A caller may put it in a process group of its own, so that one
// signal to the group also ends what it starts, and hand it a descriptor
// as its standard output. Waiting for it is the caller's part.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zd {

struct SpawnOptions {
    // Leads a new process group, whose id is its process id.
    bool ownProcessGroup = false;
    // Becomes its standard output, unless -1.
    int standardOutput = -1;
    // Its standard output and error go to /dev/null (before standardOutput).
    bool discardOutput = false;
};

// Starts argv[0], looked up in PATH, with argv and this process's
// environment: 0 with *pid set, or the error number (EINVAL for an empty
// argv or program name).
int spawnProgram(const std::vector<std::string>& argv, pid_t* pid, const SpawnOptions& options = {});

} // namespace zd
