// The forum's budget for request bodies holds in its resident memory: many
// large uploads at once, round after round, leave the program no larger
// than its budget allows. The forum runs as its own program here, so what
// is measured is its memory alone.
#include "platform/foundation/tests/support/Sanitizers.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace zd {
namespace {

constexpr long MiB = 1 << 20;
constexpr const char* Password = "upload-memory-member";

// The program on a free port, its messages in a log file.
class ForumProgram {
public:
    explicit ForumProgram(const std::string& folder) {
        const std::string log = folder + "/forum.log";
        std::vector<std::string> words{ZD_DEMO_FORUM_PROGRAM, "--port", "0", "--quiet", "--control",
                                       "--db", folder + "/forum.sqlite"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables{std::string("ZENDREL_DEMO_MEMBER_PASSWORD=") + Password};
        for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // "zendrel-demo-forum: forum http://127.0.0.1:PORT, central service ..."
        const std::string marker = "forum http://127.0.0.1:";
        for (int wait = 0; pid_ > 0 && wait < 3000 && port_ == 0; ++wait) {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (size_t at = text.find(marker); at != std::string::npos && text.find(',', at) != std::string::npos)
                port_ = std::atoi(text.c_str() + at + marker.size());
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ForumProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    int port() const { return port_; }
    // A line of /proc/PID/status ("VmRSS", "VmHWM"), in bytes.
    long memory(const char* field) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(std::string(field) + ":")) return std::atol(line.c_str() + std::strlen(field) + 1) * 1024;
        return -1;
    }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

// Sends a request and reads the reply's head; empty when none came.
std::string exchange(int port, const std::string& head, const std::string& body) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // A refused body is not read: the rest of it may not go out.
        for (std::string_view bytes : {std::string_view(head), std::string_view(body)}) {
            while (!bytes.empty()) {
                ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0) break;
                bytes.remove_prefix(static_cast<size_t>(sent));
            }
        }
        char buffer[4096];
        while (reply.find("\r\n\r\n") == std::string::npos) {
            pollfd descriptor{fd, POLLIN, 0};
            if (::poll(&descriptor, 1, 120000) <= 0) break;
            ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            reply.append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    return reply;
}

// The address sanitizer's allocator holds freed blocks back and never gives
// them to the system as the forum's allocator does.
constexpr bool kSanitized = test::kUnderAddressSanitizer;

// The request-body bytes the forum holds of its budget now, as its control
// path says; -1 when it does not answer.
long long bytesHeld(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET /demo-control?cmd=held HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t count; (count = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    const std::string marker = "\"data\":";
    const size_t at = reply.find(marker);
    return at == std::string::npos ? -1 : std::atoll(reply.c_str() + at + marker.size());
}

// Waits until every request has given its share of the budget back: a
// reply reaches the client a moment before its request lets go of its
// bytes, so a round started at once may find them still held.
bool budgetGivenBack(int port) {
    for (int look = 0; look < 1200; ++look) {
        if (bytesHeld(port) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int statusOf(const std::string& reply) { return reply.starts_with("HTTP/1.1 ") ? std::atoi(reply.c_str() + 9) : 0; }

std::string post(const std::string& type, size_t length, const std::string& cookie = "") {
    return "POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + (cookie.empty() ? "" : "\r\nCookie: " + cookie) +
           "\r\n\r\n";
}

TEST(UploadMemory, ParallelUploadsRoundAfterRoundKeepTheForumWithinItsBudget) {
    if (kSanitized) GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine: resident sizes say nothing";
    const std::string folder = testing::TempDir() + "upload-memory-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    {
        ForumProgram forum(folder);
        ASSERT_GT(forum.port(), 0) << "the forum started";

        const std::string login = std::string("cmd=login&username=") + demo_seed::MemberName + "&password=" + Password;
        std::string reply = exchange(forum.port(), post("application/x-www-form-urlencoded", login.size()), login);
        ASSERT_EQ(statusOf(reply), 200) << reply;
        size_t at = reply.find("zdsession=");
        ASSERT_NE(at, std::string::npos) << reply;
        const std::string cookie = reply.substr(at, reply.find_first_of(";\r", at) - at);

        const std::string boundary = "zdUploadMemory";
        std::string body;
        for (auto [name, value] : {std::pair{"cmd", "upload_attachment"}, std::pair{"forumid", "6"},
                                   std::pair{"poststarttime", "1"}})
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"attachment\"; filename=\"big.png\"\r\n"
                "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n";
        body += std::string(15 * MiB, 'p');
        body += "\r\n--" + boundary + "--\r\n";
        const std::string head = post("multipart/form-data; boundary=" + boundary, body.size(), cookie);

        const long before = forum.memory("VmRSS");
        const long budget = 64 * MiB; // the forum's default
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            // Each round begins with the whole budget free, so the first
            // upload of it fits: one that never gave its share back would
            // leave every later round refused.
            ASSERT_TRUE(budgetGivenBack(forum.port()))
                << "the last round's uploads gave the budget back; still held: " << bytesHeld(forum.port());
            std::vector<int> statuses(30);
            std::vector<std::thread> uploads;
            for (int& status : statuses)
                uploads.emplace_back([&, port = forum.port()] { status = statusOf(exchange(port, head, body)); });
            for (std::thread& upload : uploads) upload.join();
            for (int status : statuses) EXPECT_TRUE(status == 200 || status == 503) << status;
            EXPECT_GE(std::count(statuses.begin(), statuses.end(), 200), 1) << "an upload of the round was taken";
            EXPECT_LE(forum.memory("VmHWM") - before, budget + 32 * MiB) << "at most the budget at its peak";
        }
        EXPECT_LE(forum.memory("VmRSS") - before, 32 * MiB) << "the uploads' memory went back";
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zd
