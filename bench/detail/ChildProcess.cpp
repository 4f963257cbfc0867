#include "bench/detail/ChildProcess.h"

#include <cerrno>
#include <csignal>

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
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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
    return true;
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int ignored = 0;
    while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {}
    pid_ = 0;
}

} // namespace zd::bench
