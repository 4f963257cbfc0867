// A program a benchmark starts beside itself (the demo forum, the program
// whose start-up it times). It never outlives the benchmark: stop() and
// the destructor end it on every return, and the kernel ends it when the
// benchmark's process goes another way (std::exit from deep inside the
// code it measures, an abort, a crash), when no destructor runs. The
// kernel's notice follows the thread that started it, so start it from
// the thread that runs the benchmark (libbenchmark's main thread).
//
// Both ends hold for a program that is stuck. stop() asks first with
// SIGTERM, which lets zendrel write its screen on the way out but which it
// reads from its main loop, so a stuck loop never answers; SIGKILL, which
// nothing blocks, follows when the program has not ended after a grace
// period. The kernel's notice is SIGKILL from the start.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zd::bench {

class ChildProcess {
public:
    static constexpr std::chrono::seconds kGracePeriod{5};

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Runs words[0] with the words as its arguments (the first included)
    // and the environment given (this process's when null), its output
    // thrown away and its messages written to logPath; false when it could
    // not be started.
    bool start(const std::vector<std::string>& words, const std::vector<std::string>* environment,
               const std::string& logPath);
    // SIGTERM, then SIGKILL once the grace period has passed without it
    // ending, and waits for it to end: true when it ended by itself (or
    // none ran), false when it had to be killed.
    bool stop();
    // Whether the program started last is still running; one that has
    // ended is reaped, and stop() then has nothing to do.
    bool running();
    // The wait status of the program that ended (see waitpid); meaningful
    // once running() has said no.
    int waitStatus() const { return waitStatus_; }
    pid_t pid() const { return pid_; }

private:
    // Reaps the program if it has ended; true when it has (or none ran).
    bool reapIfEnded();

    pid_t pid_ = 0;
    int waitStatus_ = 0;
};

} // namespace zd::bench
