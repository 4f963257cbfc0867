// What a misbehaving peer can do to the demo forum's connections: send a body
// larger than any form, hold connections open without a word, or trickle a
// request a byte at a time. Driven over raw sockets, since a well-behaved
// client does none of it.
#include "tools/demo-forum/DemoForum.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zd {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t MiB = 1 << 20;

class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }

    bool connected() const { return connected_; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }
    void shutdown() { ::shutdown(fd_, SHUT_RDWR); }

    // The status of the reply's first line; 0 when none came within `seconds`.
    int status(double seconds) {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (line.find("\r\n") == std::string::npos && waitReadable(deadline)) {
            char buffer[512];
            ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            line.append(buffer, static_cast<size_t>(count));
        }
        if (!line.starts_with("HTTP/1.1 ") || line.size() < 12) return 0;
        return std::atoi(line.c_str() + 9);
    }

    // Whether the server closed the connection within `seconds` (what it
    // sends before is skipped).
    bool closedWithin(double seconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (waitReadable(deadline)) {
            char buffer[512];
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
        }
        return false;
    }

private:
    bool waitReadable(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd descriptor{fd_, POLLIN, 0};
        return ::poll(&descriptor, 1, static_cast<int>(left)) > 0;
    }

    int fd_;
    bool connected_ = false;
};

class ConnectionLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("zd-demo-limits-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        options.databasePath = (folder / "forum.sqlite").string();
    }
    void TearDown() override {
        if (forum) forum->stop();
        std::filesystem::remove_all(folder);
    }
    void start() {
        forum = std::make_unique<DemoForum>(options);
        ASSERT_FALSE(forum->start(0).has_value());
    }

    // The time a normal command takes to be answered.
    double timeACommand() {
        httplib::Client client("127.0.0.1", forum->port());
        client.set_read_timeout(60, 0);
        const auto begun = Clock::now();
        auto reply = client.Post("/zendrel/request.php", httplib::Params{{"cmd", "get_forum"}});
        EXPECT_TRUE(reply && reply->status == 200);
        return std::chrono::duration<double>(Clock::now() - begun).count();
    }

    std::filesystem::path folder;
    DemoForum::Options options;
    std::unique_ptr<DemoForum> forum;
};

// A body over the limit is refused with 413 as soon as it passes the limit,
// whether it comes with a length or in chunks, and the rest is never kept.
TEST_F(ConnectionLimitTest, EveryBodyIsCappedHoweverItIsFramed) {
    start();
    struct Case {
        const char* name;
        bool chunked;
        std::uint64_t bytes;
        int status;
    };
    const Case cases[] = {
        {"chunked, within the limit", true, 1 * MiB, 200},
        {"chunked, past the limit", true, 40 * MiB, 413},
        {"with a length, past the limit", false, 40 * MiB, 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(forum->port());
        ASSERT_TRUE(connection.connected());
        std::atomic<bool> stop = false;
        std::thread sender([&] {
            std::string head = "POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n";
            const std::string prefix = "cmd=get_forum&pad=";
            head += c.chunked ? "Transfer-Encoding: chunked\r\n\r\n"
                              : "Content-Length: " + std::to_string(prefix.size() + c.bytes) + "\r\n\r\n";
            if (!connection.send(head)) return;
            auto piece = [&](std::string_view bytes) {
                if (!c.chunked) return connection.send(bytes);
                return connection.send(format("%zx\r\n", bytes.size())) && connection.send(bytes) &&
                       connection.send("\r\n");
            };
            if (!piece(prefix)) return;
            const std::string block(64 * 1024, 'a');
            for (std::uint64_t sent = 0; sent < c.bytes && !stop; sent += block.size())
                if (!piece(std::string_view(block).substr(0, std::min<std::uint64_t>(block.size(), c.bytes - sent))))
                    return;
            if (c.chunked) connection.send("0\r\n\r\n");
        });
        EXPECT_EQ(connection.status(60), c.status);
        stop = true;
        connection.shutdown();
        sender.join();
    }
    EXPECT_LT(timeACommand(), 5.0) << "the forum still answers";
}

// Connections that say nothing, or trickle a request a byte at a time, take
// no turn from the others: a command is answered at once meanwhile.
TEST_F(ConnectionLimitTest, IdleAndTricklingConnectionsKeepNobodyWaiting) {
    start();
    std::vector<std::unique_ptr<RawConnection>> idle, trickling;
    for (int i = 0; i < 48; ++i) idle.push_back(std::make_unique<RawConnection>(forum->port()));
    for (int i = 0; i < 16; ++i) {
        trickling.push_back(std::make_unique<RawConnection>(forum->port()));
        trickling.back()->send("POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ");
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        while (!stop) {
            for (auto& connection : trickling) connection->send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(timeACommand(), 2.0);
    stop = true;
    trickle.join();
}

// An idle connection is closed after the idle limit, and a trickling one
// after the time a request may take to arrive, however steadily it trickles.
TEST_F(ConnectionLimitTest, IdleAndTricklingConnectionsAreClosedInTime) {
    options.idleSeconds = 1;
    options.requestSeconds = 2;
    start();
    RawConnection idle(forum->port());
    RawConnection trickling(forum->port());
    trickling.send("POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ");
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        while (!stop && trickling.send("a")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_TRUE(idle.closedWithin(4));
    EXPECT_TRUE(trickling.closedWithin(6));
    stop = true;
    trickle.join();
}

} // namespace
} // namespace zd
