// ANTCPSocket: the dispatcher's own TCP connection to the collector.
//
// Asynchronously, the socket resolves the host off the main thread,
// connects without blocking and reports to its delegate from the run loop
// it was connected on (default mode): the connection made or failed, and
// bytes (or the end, or an error) to read. Writes never block: what the
// kernel does not take at once is kept and written as the socket drains.
// In line (the synchronous dispatch), connecting and writing block up to a
// deadline and the caller polls with waitReadable().
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace zd {

class ANTCPSocket;

class ANTCPSocketDelegate {
public:
    virtual ~ANTCPSocketDelegate() = default;
    virtual void socketConnectDidSucceed(ANTCPSocket&) {}
    virtual void socketConnectDidFail(ANTCPSocket&) {}
    // Bytes, the end of the stream or an error: read() tells which.
    virtual void socketBecameReadable(ANTCPSocket&) {}
};

class ANTCPSocket : public Object {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    explicit ANTCPSocket(Weak<ANTCPSocketDelegate> delegate);
    ~ANTCPSocket() override;

    // False when already connected or connecting, or when the attempt
    // failed at once (the delegate has then heard of it). In line, true
    // means connected; otherwise the delegate is told later.
    bool connect(const std::string& host, int port, bool inLine, Deadline deadline = Deadline::max());
    // The bytes accepted (all of them, unless the connection failed), or -1.
    ssize_t send(const char* bytes, size_t length);
    // The bytes read, 0 at the end of the stream, -1 on an error or
    // without a connection; -1 with nothing to read yet asynchronously.
    ssize_t read(char* buffer, size_t length);
    bool readyToRead() const;
    // In line: waits up to seconds for bytes, the end or an error.
    bool waitReadable(double seconds) const;
    void close();

private:
    struct Attempt;

    void tryNextAddress();
    void connected();
    void failed();
    void handleEvents(unsigned events);
    bool flush();

    Weak<ANTCPSocketDelegate> delegate_;
    std::shared_ptr<Attempt> attempt_;
    int fd_ = -1;
    bool inLine_ = false;
    bool connected_ = false;
    Deadline deadline_ = Deadline::max();
    RunLoop* loop_ = nullptr;
    RunLoop::SourceId source_ = 0;
    std::string unsent_;
};

} // namespace zd
