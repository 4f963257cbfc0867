// zendrel-demo-forum: serves the demo forum until SIGINT or SIGTERM.
//
// On start it prints one line, "zendrel-demo-forum listening on
// 127.0.0.1:PORT", so scripts can start it on port 0 and read the port.

#include "tools/demo-forum/DemoForum.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <string>

namespace {

// Goes to stdout for --help and to stderr after a usage error. The defaults named here are plain
// text, separate from the values the code starts with, so a changed default has to be changed here
// too.
constexpr const char* Usage = R"(usage: zendrel-demo-forum [options]

  --port N            port on 127.0.0.1 (default 0: a free one, printed on start)
  --db PATH           SQLite file (default: $XDG_CACHE_HOME/zendrel/demo-forum.sqlite)
  --reseed            throw the file away and seed a fresh forum
  --engine CODE       vb36 vb37 vb38 vb40 vb41 phpbb30 xen10 mybb16 ipb3 (default vb41)
  --addon-version V   add-on version the forum reports (default 1.7.0)
  --members-only      guests must log in first
  --pms-off           private messages answer code 55
  --ads N             the "ads" value of every reply (default 0)
  --adpub ID          the ad publisher id the login reply names (default none)
  --fail KIND         none, not-json, drop, drop-reply or slow
  --fail-scope S      all, forum or central (default all)
  --fail-count N      fail only the next N requests (default 0: all)
  --slow-ms N         delay of --fail slow (default 3000)
  --control           serve the test control path /demo-control
  --quiet             do not log requests

Passwords of a new seed come from the environment:
  ZENDREL_DEMO_MEMBER_PASSWORD  every member and the push account (default harbour-demo)
  ZENDREL_DEMO_FORUM_PASSWORD   the password-protected forum (default back-room)
)";

// Exits with status 2, which tells a bad command line from a failed start (status 1). Being
// [[noreturn]], it lets callers go on without a return of their own. main calls it only while
// reading arguments, before any server exists that would need stopping.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "zendrel-demo-forum: %s\n\n%s", message.c_str(), Usage);
    std::exit(2);
}

// strtol leaves end at the first character it did not read, so "80x" stops at "x" and is refused,
// as is an empty text. A number too large for long comes back as LONG_MAX and fails the upper
// bound, which also keeps the cast to int lossless.
int integerArgument(const std::string& flag, const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 1'000'000) usageError(flag + " needs a whole number");
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char** argv) {
    // Request bodies of megabytes come and go on many connection threads.
    // With the allocator's sliding threshold each would end up in a thread's
    // own heap, kept after it is freed, so the forum would grow round after
    // round of uploads; mapped on their own, they go back when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    zd::DemoForum::Options options;
    // Logging is on unless --quiet below turns it off.
    options.logRequests = true;
    zd::DemoForum::Failure failure;
    int port = 0;

    // A variable that is set but empty counts as unset, so the default password of Options stays.
    if (const char* password = std::getenv("ZENDREL_DEMO_MEMBER_PASSWORD"); password && *password)
        options.memberPassword = password;
    if (const char* password = std::getenv("ZENDREL_DEMO_FORUM_PASSWORD"); password && *password)
        options.forumPassword = password;

    // Options are applied from left to right, so of two that set the same value the later one
    // wins.
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Takes the argument after the flag and moves i onto it, so each branch may call it only
        // once. With "--port 8080" at i = 1 it returns argv[2] and leaves i at 2; the loop then
        // goes on at 3.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usageError(flag + " needs a value");
            return argv[++i];
        };
        if (flag == "--help" || flag == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (flag == "--port") {
            port = integerArgument(flag, value());
            // integerArgument lets numbers up to 1000000 through, so the port needs its own,
            // narrower limit. 0 passes and asks for a free port.
            if (port > 65535) usageError("--port is at most 65535");
        } else if (flag == "--db") {
            options.databasePath = value();
        } else if (flag == "--reseed") {
            options.reseed = true;
        } else if (flag == "--engine") {
            options.engine = value();
            // Checked here so that a mistyped code ends with the usage text before a database is
            // opened.
            if (!zd::DemoForum::isKnownEngine(options.engine)) usageError("unknown engine " + options.engine);
        } else if (flag == "--addon-version") {
            options.addonVersion = value();
        } else if (flag == "--members-only") {
            options.membersOnly = true;
        } else if (flag == "--pms-off") {
            options.privateMessagesOff = true;
        } else if (flag == "--ads") {
            options.ads = integerArgument(flag, value());
        } else if (flag == "--adpub") {
            options.adPublisher = value();
        } else if (flag == "--fail") {
            std::string kind = value();
            // Kind, scope, count and delay are separate fields, so the --fail options may come in
            // any order. "none" also cancels an earlier --fail.
            if (kind == "none") failure.kind = zd::DemoForum::FailureKind::None;
            else if (kind == "not-json") failure.kind = zd::DemoForum::FailureKind::NotJSON;
            else if (kind == "drop") failure.kind = zd::DemoForum::FailureKind::DropConnection;
            else if (kind == "drop-reply") failure.kind = zd::DemoForum::FailureKind::DropReply;
            else if (kind == "slow") failure.kind = zd::DemoForum::FailureKind::Slow;
            else usageError("--fail is none, not-json, drop, drop-reply or slow");
        } else if (flag == "--fail-scope") {
            std::string scope = value();
            if (scope == "all") failure.scope = zd::DemoForum::FailureScope::Everything;
            else if (scope == "forum") failure.scope = zd::DemoForum::FailureScope::Forum;
            else if (scope == "central") failure.scope = zd::DemoForum::FailureScope::Central;
            else usageError("--fail-scope is all, forum or central");
        } else if (flag == "--fail-count") {
            failure.count = integerArgument(flag, value());
        } else if (flag == "--slow-ms") {
            failure.delayMs = integerArgument(flag, value());
        } else if (flag == "--control") {
            options.controlPath = true;
        } else if (flag == "--quiet") {
            options.logRequests = false;
        } else {
            usageError("unknown option " + flag);
        }
    }

    // The signals wait for sigwait below; every thread the server starts
    // inherits the mask, so none of them is interrupted by them.
    sigset_t signals;
    // A sigset_t has no defined content until it is initialised, so this comes before the two
    // sigaddset calls.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // This has to come before the server starts. A thread without the mask could take the signal
    // with its default action, which ends the process before stop() runs. A signal that arrives
    // during the start stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zd::DemoForum forum(options);
    // Set before start, so that even the first request meets the chosen failure.
    forum.setFailure(failure);
    if (auto error = forum.start(port)) {
        std::fprintf(stderr, "zendrel-demo-forum: %s\n", error->localizedDescription().c_str());
        return 1;
    }
    // Asks the forum for its port, as the local variable is still 0 when a free one was requested.
    // The other messages go to stderr, which leaves this line alone on stdout.
    std::printf("zendrel-demo-forum listening on 127.0.0.1:%d\n", forum.port());
    // Into a pipe, stdout is normally buffered in full; without the flush a script would wait for
    // this line until the process ends.
    std::fflush(stdout);
    std::fprintf(stderr, "zendrel-demo-forum: forum %s, central service %s\n", forum.baseURL().c_str(),
                 forum.centralURL().c_str());
    std::fprintf(stderr, "zendrel-demo-forum: analytics collector 127.0.0.1:%d, what it received at %s/collector\n",
                 forum.collectorPort(), forum.baseURL().c_str());

    int received = 0;
    // The main thread sleeps here while the server's threads answer requests. The set holds two
    // signals, so whatever is not SIGINT below is SIGTERM.
    sigwait(&signals, &received);
    std::fprintf(stderr, "zendrel-demo-forum: %s, stopping\n", received == SIGINT ? "interrupted" : "terminated");
    // Both signals are still blocked, so a second Ctrl-C does not cut the shutdown short.
    forum.stop();
    return 0;
}
