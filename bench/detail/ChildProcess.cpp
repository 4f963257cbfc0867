#include "bench/detail/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zd::bench {

namespace {

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (std::string& word : words) out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

bool ChildProcess::start(const std::vector<std::string>& words, const std::vector<std::string>* environment,
                         const std::string& logPath) {
    stop();
    if (words.empty()) return false;
    // Everything the child needs is made before the fork: between fork and
    // exec a threaded process may only make system calls.
    std::vector<std::string> arguments = words;
    std::vector<std::string> variables;
    if (environment) variables = *environment;
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(variables);
    char* const* env = environment ? envp.data() : environ;
    // The log is emptied before this returns: a caller that reads it at
    // once must not find what the last program there wrote.
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    const pid_t pid = out < 0 || log < 0 ? -1 : ::fork();
    if (pid == 0) {
        // Not SIGTERM: a program that blocks it and is stuck would stay.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The benchmark already went before the line above took hold.
        if (::getppid() != parent) ::_exit(127);
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0) ::_exit(127);
        ::execve(argv[0], argv.data(), env);
        ::_exit(127);
    }
    if (out >= 0) ::close(out);
    if (log >= 0) ::close(log);
    if (pid < 0) return false;
    pid_ = pid;
    waitStatus_ = 0;
    return true;
}

bool ChildProcess::reapIfEnded() {
    if (pid_ <= 0) return true;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &waitStatus_, WNOHANG)) < 0 && errno == EINTR) {}
    // Gone from under us (ECHILD) counts as ended: there is nothing to wait for.
    if (ended == 0) return false;
    pid_ = 0;
    return true;
}

bool ChildProcess::running() { return !reapIfEnded(); }

bool ChildProcess::stop() {
    if (reapIfEnded()) return true;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reapIfEnded()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (reapIfEnded()) return true;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {}
    pid_ = 0;
    return false;
}

} // namespace zd::bench
