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
#include <sys/resource.h>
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

    // Whether the server has closed the connection (what it sent before is
    // skipped).
    bool closed() {
        pollfd descriptor{fd_, POLLIN, 0};
        while (::poll(&descriptor, 1, 0) > 0) {
            char buffer[512];
            if (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return true;
        }
        return false;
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

    // Whether a normal command is answered. The connection and idle limits
    // the tests set are longer than the client waits, so a command kept
    // waiting behind the other connections is not answered.
    bool commandAnswered() {
        httplib::Client client("127.0.0.1", forum->port());
        client.set_read_timeout(30, 0);
        auto reply = client.Post("/zendrel/request.php", httplib::Params{{"cmd", "get_forum"}});
        return reply && reply->status == 200;
    }

    // Room for the connections a test opens, both of whose ends are in
    // this process.
    static void allowDescriptors(rlim_t wanted) {
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_cur >= wanted) return;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
            GTEST_SKIP() << "the system allows " << limit.rlim_max << " open files, fewer than this test needs";
        limit.rlim_cur = wanted;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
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
    EXPECT_TRUE(commandAnswered()) << "the forum still answers";
}

// A thousand connections that say nothing, or three hundred that trickle a
// request's head a byte at a time, take no turn from the others: a command
// is answered while every one of them stays open.
TEST_F(ConnectionLimitTest, IdleAndTricklingConnectionsKeepNobodyWaiting) {
    allowDescriptors(4096);
    options.idleSeconds = 120;
    options.requestSeconds = 120;
    start();
    struct Case {
        const char* name;
        int idle, trickling;
    };
    for (const Case& c : {Case{"idle", 1000, 0}, Case{"trickling", 0, 300}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<RawConnection>> idle, trickling;
        for (int i = 0; i < c.idle; ++i) idle.push_back(std::make_unique<RawConnection>(forum->port()));
        for (int i = 0; i < c.trickling; ++i) {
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
        EXPECT_TRUE(commandAnswered());
        stop = true;
        trickle.join();
        int closed = 0;
        for (auto* list : {&idle, &trickling})
            for (auto& connection : *list) closed += connection->closed() ? 1 : 0;
        EXPECT_EQ(closed, 0) << "no connection was closed to make room";
    }
}

// When every connection the forum serves at once is taken, the one waiting
// longest for a request is closed to make room for a new one.
TEST_F(ConnectionLimitTest, AFullForumClosesAWaitingConnectionForANewOne) {
    options.mostConnections = 16;
    options.idleSeconds = 120;
    start();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<RawConnection>(forum->port()));
    EXPECT_TRUE(commandAnswered());
    int closed = 0;
    for (auto& connection : idle) closed += connection->closed() ? 1 : 0;
    EXPECT_GE(closed, 1);
}

// The bodies held at once share a budget, each counted with the copies the
// forum makes of it: past it a request is refused with 503 while the others
// go on, and a finished request gives its share back.
TEST_F(ConnectionLimitTest, BodiesHeldAtOnceShareABudget) {
    options.bodyBudgetBytes = 4 * MiB;
    start();
    auto head = [](std::uint64_t length) {
        return "POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n";
    };
    const std::string prefix = "cmd=get_forum&pad=";
    const std::string pad(800 * 1024, 'a');
    RawConnection holding(forum->port());
    ASSERT_TRUE(holding.send(head(prefix.size() + pad.size() + 1)) && holding.send(prefix) && holding.send(pad));
    while (forum->bodyBytesHeld() < prefix.size() + pad.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    RawConnection second(forum->port());
    const std::string more(400 * 1024, 'b');
    ASSERT_TRUE(second.send(head(prefix.size() + more.size())) && second.send(prefix));
    std::thread sender([&] { second.send(more); });
    EXPECT_EQ(second.status(60), 503);
    second.shutdown();
    sender.join();

    ASSERT_TRUE(holding.send("a"));
    EXPECT_EQ(holding.status(60), 200) << "the first request was kept";
    EXPECT_TRUE(commandAnswered());
    // Each request gives its share back once its reply is written.
    while (forum->bodyBytesHeld() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A guest's upload is answered, with the command's refusal, as soon as its
// first file begins: nobody makes the forum hold files without logging in.
TEST_F(ConnectionLimitTest, AGuestsUploadIsRefusedBeforeItsFileIsRead) {
    start();
    RawConnection upload(forum->port());
    const std::string boundary = "zdBoundary";
    ASSERT_TRUE(upload.send("POST /zendrel/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: multipart/form-data; boundary=" + boundary +
                            "\r\nContent-Length: 10485760\r\n\r\n--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\nupload_attachment\r\n--" +
                            boundary + "\r\nContent-Disposition: form-data; name=\"attachment\"; "
                            "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG"));
    // Only the beginning of the file is sent: the reply comes without the rest.
    EXPECT_EQ(upload.status(60), 200);
    EXPECT_TRUE(upload.closedWithin(30)) << "the connection cannot carry another request";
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
