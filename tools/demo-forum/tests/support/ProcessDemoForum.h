// A demo forum for the tests of one process, seeded afresh in a database
// file of its own: ctest runs each test in a process of its own, side by
// side, so a shared file would be reseeded under a running test. The file
// goes with the forum.
#pragma once

#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace zd::test {

class ProcessDemoForum : public DemoForum {
public:
    explicit ProcessDemoForum(const std::string& name) : ProcessDemoForum(optionsFor(name)) {}
    ~ProcessDemoForum() {
        stop();
        std::filesystem::remove(path_);
    }

private:
    explicit ProcessDemoForum(const Options& options) : DemoForum(options), path_(options.databasePath) {}

    static Options optionsFor(const std::string& name) {
        Options options;
        options.databasePath =
            (std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()) + ".sqlite"))
                .string();
        options.reseed = true;
        return options;
    }

    std::string path_;
};

} // namespace zd::test
