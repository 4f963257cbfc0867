/*
 * Spawns copies of the running test program to work through a test's cases and builds a
 * CaseOutcome for each from tab-separated lines sent over a pipe. In the child, the CaseReport
 * functions and a terminate handler write those lines, while stdout and stderr go to a log file.
 * The parent reads the pipe until it closes or falls silent; if the child did not finish, it joins
 * the exit status with a telling line from the log and spawns another child from the following
 * case. Both sides must agree on the environment variables, the descriptor number and the give-up
 * status.
 */
#include "app/tests/support/CaseChildren.h"

#include "app/tests/support/ThrowSite.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <typeinfo>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace zd::test {
namespace {

// Both names begin with ZD_CASE_, the prefix startChild() filters out of the inherited
// environment; a further variable for the child should keep to it.
constexpr const char* FromVariable = "ZD_CASE_CHILD_FROM";
constexpr const char* ReportVariable = "ZD_CASE_REPORT_FD";
constexpr int ReportFd = 3;
// The status of a child that gave a case up, having told why.
constexpr int GaveUpStatus = 75;

// readlink() adds no terminating zero, so the string is built from the returned length. On failure
// the path is empty, and the spawn then fails and is reported.
std::string programPath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// Sends one record to the parent. A newline ends a record, so those inside the text become spaces.
// Without the report variable, as outside a child, nothing is written.
void writeLine(std::string line) {
    for (char& c : line)
        if (c == '\n') c = ' ';
    line += '\n';
    const char* variable = std::getenv(ReportVariable);
    const int fd = variable ? std::atoi(variable) : -1;
    if (fd < 0) return;
    // write() may take only part of the line, so the rest is sent from where it stopped.
    for (size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::write(fd, line.data() + sent, line.size() - sent);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// Names the exception that ends the child, where it was thrown, before the
// abort that follows.
[[noreturn]] void onTerminate() {
    std::string why = "std::terminate";
    // There is no current exception when std::terminate was called directly; the finding is then
    // the bare words.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            why += " with " + demangledName(typeid(e).name()) + ": " + e.what() + ", thrown at " + throwSite(lastThrowStack());
        } catch (...) {
            why += " with an exception of no standard type, thrown at " + throwSite(lastThrowStack());
        }
    }
    writeLine("finding\t" + why);
    std::abort();
}

// A sanitizer's stack frame "    #3 0x55d1 in zd::Home::poll() /x/build/../screens/home/Home.cpp:544:39"
// as "screens/home/Home.cpp:544 in zd::Home::poll()", when its file is one
// of the project's own.
std::optional<std::string> ownFrame(std::string_view line) {
    // The last space, not the next one, marks where the place begins, since a function's name may
    // hold spaces, as in "f(int, char)". A frame with nothing after the name has no space beyond "
    // in " and gives nullopt.
    const size_t in = line.find(" in ");
    const size_t space = line.rfind(' ');
    if (!line.starts_with("    #") || in == std::string_view::npos || space <= in + 4) return std::nullopt;
    std::optional<std::string> place = projectPlace(line.substr(space + 1));
    if (!place) return std::nullopt;
    return *place + " in " + std::string(line.substr(in + 4, space - in - 4));
}

// A runtime error found in a library's header ("chrono.h:225:8: runtime
// error: inf is outside the range…") with the project's frame that led
// there, from the stack the report prints after it.
std::string withOwnCaller(const std::string& error, std::istream& rest) {
    // An error already placed in a project file is returned as it is. Otherwise the stream is read
    // on through the stack frames, up to the first line that is not one.
    const size_t colon = error.find(": runtime error:");
    if (colon == std::string::npos || projectPlace(std::string_view(error).substr(0, colon))) return error;
    for (std::string line; std::getline(rest, line) && line.starts_with("    #");)
        if (std::optional<std::string> frame = ownFrame(line)) return error + ", from " + *frame;
    return error;
}

// The first line of the child's own account of its end: a sanitizer's
// report, an assertion, an uncaught exception; else its last line.
std::string firstWordOnTheEnd(const std::string& log) {
    std::istringstream lines(log);
    std::string line, last, asan;
    while (std::getline(lines, line)) {
        if (line.find("runtime error:") != std::string::npos) return withOwnCaller(line, lines);
        if (line.find("*** Assertion failure") != std::string::npos) return line;
        if (line.starts_with("SUMMARY: AddressSanitizer")) return line;
        // The ERROR line is only kept in hand, because the SUMMARY line that follows later is
        // preferred; it serves when the log breaks off before the summary.
        if (asan.empty() && line.find("ERROR: AddressSanitizer") != std::string::npos) asan = line;
        if (line.find("what():") != std::string::npos) return line;
        if (!line.empty()) last = line;
    }
    return asan.empty() ? last : asan;
}

// What the child wrote to its log from the marker of case `index` on.
std::string logOfCase(const std::filesystem::path& log, size_t index) {
    std::ifstream in(log, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    // The word after the number keeps case 1 from matching "[case 12 begins". Without a marker the
    // whole log is returned.
    const size_t marker = text.rfind("[case " + std::to_string(index) + " begins");
    return marker == std::string::npos ? text : text.substr(marker);
}

std::string describeEnd(int status, bool stopped, double silentLimit) {
    // Asked first, because a stopped child was killed with SIGKILL and would otherwise be
    // described by that signal.
    if (stopped) return "told nothing for " + std::to_string(int(silentLimit)) + " s and was stopped";
    if (WIFSIGNALED(status)) return std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status)) + " before the case was over";
}

// Whoever receives a Child must close the report descriptor and wait for the pid.
struct Child {
    pid_t pid = 0;
    int report = -1;
};

// Must be called while a test is running, since the filter is made from the current test's name.
// Gives nullopt if the pipe or the spawn fails.
std::optional<Child> startChild(size_t from, const std::filesystem::path& log) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string program = programPath();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {program.data(), filter.data(), nullptr};

    int pipe[2];
    // Close-on-exec keeps the pipe's original descriptors out of the child, which gets only the
    // copy made for ReportFd. The parent closes its own write end after the spawn; while that
    // stayed open, reading would never come to an end.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("ZD_CASE_")) variables.emplace_back(*variable);
    variables.push_back(std::string(FromVariable) + "=" + std::to_string(from));
    variables.push_back(std::string(ReportVariable) + "=" + std::to_string(ReportFd));
    // Pointers are taken only once the list of strings is complete, as a growing vector would move
    // them.
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], ReportFd);
    // Each child empties the log, so what one wrote about its end must be read before the next is
    // started.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Child child;
    const int spawned = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return std::nullopt;
    }
    child.report = pipe[0];
    return child;
}

} // namespace

bool isCaseChild() { return std::getenv(FromVariable) != nullptr; }

size_t firstCaseOfChild() {
    const char* from = std::getenv(FromVariable);
    return from ? size_t(std::strtoull(from, nullptr, 10)) : 0;
}

namespace CaseReport {

void begin(size_t index, const std::string& name) {
    static const bool installed = (std::set_terminate(onTerminate), true);
    (void)installed;
    // The marker in the child's log, from which its own account of an end is read.
    std::fprintf(stderr, "\n[case %zu begins: %s]\n", index, name.c_str());
    // The marker reaches the log before the parent hears of the case, so a case the parent knows
    // of can be found there.
    std::fflush(stderr);
    writeLine("begin\t" + std::to_string(index) + "\t" + name);
}

void finding(const std::string& text) { writeLine("finding\t" + text); }

void measure(const std::string& text) { writeLine("measure\t" + text); }

void end() { writeLine("end"); }

void done() { writeLine("done"); }

// Leaves by _Exit, which runs no destructors or exit handlers that a stuck main thread could hold
// up. The status tells the parent that the finding already says why.
void giveUp(const std::string& text) {
    finding(text);
    end();
    std::_Exit(GaveUpStatus);
}

} // namespace CaseReport

// The outer loop runs once for each child, the inner one once for each read from its pipe. The
// starting case moves forward each time, so the work ends: if the last of three cases crashes, the
// next child starts from 3, has nothing to run and just says "done".
std::vector<CaseOutcome> runCasesInChildren(double silentLimit) {
    std::vector<CaseOutcome> outcomes;
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("zd-case-child-" + std::to_string(::getpid()) + ".log");
    size_t from = 0;
    for (;;) {
        std::optional<Child> child = startChild(from, log);
        if (!child) {
            outcomes.push_back({"starting a child", {"the test program could not be started again"}});
            break;
        }
        std::optional<size_t> current, lastBegun;
        auto began = std::chrono::steady_clock::now();
        auto timeCase = [&] {
            if (current)
                outcomes[*current].seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        bool open = false, finished = false, stopped = false;
        std::string pending;
        for (;;) {
            pollfd wait{child->report, POLLIN, 0};
            // The wait starts anew after each read, so the limit is on silence and not on the
            // length of a case.
            const int ready = ::poll(&wait, 1, int(silentLimit * 1000));
            if (ready == 0) {
                ::kill(child->pid, SIGKILL);
                stopped = true;
                break;
            }
            char buffer[4096];
            const ssize_t n = ::read(child->report, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // A read can end in the middle of a line; the unfinished part stays here until the
            // rest arrives.
            pending.append(buffer, size_t(n));
            for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (line.starts_with("begin\t")) {
                    // For "begin\t2\tscroll" the number starts at 6, the second tab is at 7 and
                    // the name is what follows it.
                    const size_t tab = line.find('\t', 6);
                    const size_t index = std::strtoull(line.c_str() + 6, nullptr, 10);
                    if (outcomes.size() <= index) outcomes.resize(index + 1);
                    outcomes[index].name = tab == std::string::npos ? std::string() : line.substr(tab + 1);
                    current = lastBegun = index;
                    open = true;
                    began = std::chrono::steady_clock::now();
                } else if (line.starts_with("finding\t") && current) {
                    outcomes[*current].findings.push_back(line.substr(8));
                } else if (line.starts_with("measure\t") && current) {
                    outcomes[*current].measures.push_back(line.substr(8));
                } else if (line == "end") {
                    timeCase();
                    open = false;
                } else if (line == "done") {
                    finished = true;
                }
            }
        }
        // A case cut off without its "end" is timed up to the end of its child.
        if (open) timeCase();
        ::close(child->report);
        int status = 0;
        ::waitpid(child->pid, &status, 0);
        // Once "done" was told the exit status does not matter.
        if (finished && !stopped) break;
        // Not one case was begun, so another child from the same place would likely fare the same;
        // the loop stops rather than repeat for ever.
        if (!lastBegun) {
            outcomes.push_back({"starting a child", {describeEnd(status, stopped, silentLimit) + " before its first case: " +
                                                     firstWordOnTheEnd(logOfCase(log, from))}});
            break;
        }
        const bool gaveUp = !stopped && WIFEXITED(status) && WEXITSTATUS(status) == GaveUpStatus;
        if (!gaveUp) {
            std::string end = describeEnd(status, stopped, silentLimit);
            // The case had told its end, so the failure came between it and the next one, and is
            // put down to the case just closed.
            if (!open) end += " after the case, while closing it";
            outcomes[*lastBegun].findings.push_back(end + ": " + firstWordOnTheEnd(logOfCase(log, *lastBegun)));
        }
        from = *lastBegun + 1;
    }
    std::filesystem::remove(log);
    return outcomes;
}

} // namespace zd::test
