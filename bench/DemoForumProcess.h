// The demo forum in a process of its own (the zendrel-demo-forum program
// built beside the benchmarks), so that what a benchmark measures of its
// own process holds none of the forum's memory or work.
#pragma once

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zd::bench {

class DemoForumProcess {
public:
    // Starts the program with the arguments (besides a free port), its
    // messages going to the log file; false when it does not say where it
    // listens within ten seconds.
    bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath) {
        std::vector<std::string> words{program, "--port", "0", "--quiet"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int status = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (status != 0) {
            pid_ = 0;
            return false;
        }
        // "zendrel-demo-forum: forum <url>, central service <url>"
        const std::string marker = ": forum ";
        for (int wait = 0; wait < 500 && url_.empty(); ++wait) {
            std::ifstream log(logPath);
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            size_t at = text.find(marker);
            size_t end = at == std::string::npos ? at : text.find(',', at);
            if (end != std::string::npos) url_ = text.substr(at + marker.size(), end - at - marker.size());
            else ::usleep(20000);
        }
        if (url_.empty()) stop();
        return !url_.empty();
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int ignored = 0;
        ::waitpid(pid_, &ignored, 0);
        pid_ = 0;
    }

    ~DemoForumProcess() { stop(); }

    const std::string& baseURL() const { return url_; }
    std::string centralURL() const { return url_ + "/central"; }

private:
    pid_t pid_ = 0;
    std::string url_;
};

} // namespace zd::bench
