// The demo forum in a process of its own (the zendrel-demo-forum program
// built beside the benchmarks), so that what a benchmark measures of its
// own process holds none of the forum's memory or work. It ends with the
// benchmark however that ends (detail/ChildProcess.h).
#pragma once

#include "bench/detail/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace zd::bench {

class DemoForumProcess {
public:
    // Starts the program with the arguments (besides a free port), its
    // messages going to the log file; false when it does not say where it
    // listens within ten seconds.
    bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath) {
        std::vector<std::string> words{program, "--port", "0", "--quiet"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        if (!process_.start(words, nullptr, logPath)) return false;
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

    // Starts the program on a store seeded afresh in the folder, logging
    // beside it (forum.sqlite, forum.log).
    bool startFresh(const std::string& program, const std::filesystem::path& folder) {
        return start(program, {"--reseed", "--db", (folder / "forum.sqlite").string()}, (folder / "forum.log").string());
    }

    void stop() { process_.stop(); }

    const std::string& baseURL() const { return url_; }
    std::string centralURL() const { return url_ + "/central"; }

private:
    ChildProcess process_;
    std::string url_;
};

} // namespace zd::bench
