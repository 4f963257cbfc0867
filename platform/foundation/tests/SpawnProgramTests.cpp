/*
 * Starts real child processes and checks how they stop and how a failed start is reported. The
 * first test spawns while SIGINT and SIGTERM are blocked, sends SIGTERM and reads the wait status;
 * the second expects a nonzero error number as the return value.
 */
#include "platform/foundation/SpawnProgram.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

using namespace zd;

namespace {

// Blocks the stop signals in this thread for the life of the object, as the
// program keeps them blocked for its own signal handling.
struct StopSignalsBlocked {
    sigset_t before;
    StopSignalsBlocked() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, &before);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

} // namespace

TEST(SpawnProgram, AStartedProgramStopsOnSIGTERMWhateverTheParentBlocks) {
    StopSignalsBlocked blocked;
    for (bool ownGroup : {false, true}) {
        pid_t pid = 0;
        ASSERT_EQ(spawnProgram({"sleep", "600"}, &pid, {.ownProcessGroup = ownGroup, .discardOutput = true}), 0);
        EXPECT_EQ(getpgid(pid) == pid, ownGroup);
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        // A signal mask is inherited through fork and exec, so a child left with SIGTERM blocked
        // would sleep on and hold this wait for up to 600 seconds.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
}

TEST(SpawnProgram, WhatCannotStartIsAnError) {
    pid_t pid = 0;
    EXPECT_EQ(spawnProgram({}, &pid), EINVAL);
    EXPECT_EQ(spawnProgram({""}, &pid), EINVAL);
    EXPECT_NE(spawnProgram({"/nonexistent/program"}, &pid), 0);
}
