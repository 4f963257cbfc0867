#include "app/SessionBus.h"

#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SpawnProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zd {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The bus a user session keeps at a known place, as libraries look for it.
bool userBusSocketExists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat status {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Reads the address line the bus prints once it listens; empty when it
// does not within a few seconds.
std::string readAddress(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return {};
        char buffer[256];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        text.append(buffer, static_cast<size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

// Waits for the process to end, up to `seconds`; true when it did.
bool reap(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::startIfNeeded() {
    if (isSet("DBUS_SESSION_BUS_ADDRESS") || userBusSocketExists() || !isSet("DISPLAY")) return nullptr;

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return nullptr;
    // In a process group of its own: the services the bus starts join the
    // group, so one signal to the group ends them all.
    pid_t pid = 0;
    // The services it starts (the keyring daemon and its prompt, the
    // accessibility bus) write to its output, which is chatter about their
    // own start-up on a terminal: a person sees it only when asking for the
    // debug log.
    int error = spawnProgram({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, &pid,
                             {.ownProcessGroup = true, .standardOutput = pipe[1], .discardOutput = !debugLogging()});
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        zlog("No session bus is known, and dbus-daemon could not be started (%s): passwords stay in memory",
             std::strerror(error));
        return nullptr;
    }
    std::string address = readAddress(pipe[0]);
    ::close(pipe[0]);
    if (address.empty()) {
        zlog("No session bus is known, and the one started did not answer");
        ::kill(-pid, SIGKILL);
        reap(pid, 1);
        return nullptr;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    zdebug("Session bus of this run: %s", address.c_str());
    return std::unique_ptr<SessionBus>(new SessionBus(pid, std::move(address)));
}

SessionBus::~SessionBus() {
    ::kill(-pid_, SIGTERM);
    if (!reap(pid_, 2)) {
        ::kill(-pid_, SIGKILL);
        reap(pid_, 1);
    }
    // Services that outlive the bus by a moment are still in its group.
    ::kill(-pid_, SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace zd
