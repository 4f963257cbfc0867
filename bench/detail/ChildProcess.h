// A program a benchmark starts beside itself (the demo forum, the program
// whose start-up it times). It never outlives the benchmark: stop() and
// the destructor end it on every return, and the kernel ends it when the
// benchmark's process goes another way (std::exit from deep inside the
// code it measures, an abort, a crash), when no destructor runs. The
// kernel's notice follows the thread that started it, so start it from
// the thread that runs the benchmark (libbenchmark's main thread).
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace zd::bench {

class ChildProcess {
public:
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
    // SIGTERM, then waits for it to end; nothing when none runs.
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

} // namespace zd::bench
