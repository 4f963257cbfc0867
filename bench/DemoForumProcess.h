// The demo forum in a process of its own (the zendrel-demo-forum program
// built beside the benchmarks), so that what a benchmark measures of its
// own process holds none of the forum's memory or work. It ends with the
// benchmark however that ends (detail/ChildProcess.h).
#pragma once

#include "bench/detail/ChildProcess.h"
#include "bench/detail/ShippedForumStore.h"
#include "bench/detail/TemporaryFolder.h"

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

// What a benchmark against the demo forum starts with: the forum program
// on a store seeded afresh in a temporary folder of its own (named after
// the benchmark and the process). failure says why the benchmark cannot
// run (the bundle's forum store the app needs is missing, or the forum did
// not start), else it is empty. The forum stops before its folder goes.
struct FreshDemoForum {
    FreshDemoForum(const std::string& program, const std::string& folderName)
        : folder(std::filesystem::temp_directory_path() / (folderName + "-" + std::to_string(::getpid()))) {
        failure = missingShippedForumStore();
        if (failure.empty() && !forum.startFresh(program, folder.path))
            failure = "the demo forum did not start";
    }

    const TemporaryFolder folder;
    DemoForumProcess forum;
    std::string failure;
};

} // namespace zd::bench
