/*
 * Opens a TCP connection over non-blocking descriptors and moves bytes through it in one of two
 * modes chosen at connect. In line, the calling thread polls until the deadline and gets the
 * outcome as the return value. Otherwise a run loop source drives the work: writability settles
 * each connection attempt, then readiness events reach the delegate and drain the unsent bytes.
 * Both modes walk the resolved addresses in order until one accepts. Sending and reading are
 * refused until a connection stands, and closing returns the object to a state from which it can
 * connect again.
 */
#include "analytics/ANTCPSocket.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd {

namespace {

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A failed lookup gives an empty list. With numericOnly the host must be a literal IPv4 or IPv6
// address, so no name server is asked and the call is quick enough for the run loop's thread.
std::vector<Address> resolve(const std::string& host, int port, bool numericOnly) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
    addrinfo* found = nullptr;
    std::vector<Address> addresses;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// Adding 0.999 keeps a tiny positive wait from becoming a poll that returns at once: 0.0001 s
// gives 0.1 + 0.999, cut to 1 ms, while 0.25 s stays 250.
int milliseconds(double seconds) { return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000 + 0.999); }

int millisecondsUntil(ANTCPSocket::Deadline deadline) {
    // poll takes a negative timeout as no limit, so a deadline of max() waits indefinitely.
    if (deadline == ANTCPSocket::Deadline::max()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// True for an error or hang-up too, since poll reports those unasked. A true result therefore
// doesn't prove success; the following call on the descriptor has to show it.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd descriptor{fd, events, 0};
    int result;
    do result = ::poll(&descriptor, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

// A non-blocking connect reports its outcome here once the descriptor turns writable; 0 means it
// succeeded. Reading SO_ERROR also clears it, so the value can be fetched only once.
int pendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

} // namespace

// One connection attempt: the addresses of the host, tried in turn. A
// socket closed while its host is being resolved drops its attempt, and the
// resolver's answer is then ignored.
struct ANTCPSocket::Attempt {
    std::vector<Address> addresses;
    size_t next = 0;
};

ANTCPSocket::ANTCPSocket(Weak<ANTCPSocketDelegate> delegate) : delegate_(std::move(delegate)) {}

ANTCPSocket::~ANTCPSocket() { close(); }

// False without a delegate call means the socket is already in use. In line, true means connected
// and the delegate isn't told; on the run loop, true means only that the attempt has begun.
bool ANTCPSocket::connect(const std::string& host, int port, bool inLine, Deadline deadline) {
    if (fd_ >= 0 || attempt_) return false;
    inLine_ = inLine;
    deadline_ = deadline;
    attempt_ = std::make_shared<Attempt>();
    attempt_->addresses = resolve(host, port, true);

    if (inLine) {
        if (attempt_->addresses.empty()) attempt_->addresses = resolve(host, port, false);
        for (const Address& address : attempt_->addresses) {
            fd_ = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd_ < 0) continue;
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0 ||
                (errno == EINPROGRESS && waitFor(fd_, POLLOUT, millisecondsUntil(deadline)) && pendingError(fd_) == 0)) {
                connected_ = true;
                attempt_.reset();
                return true;
            }
            ::close(fd_);
            fd_ = -1;
        }
        // Dropped before the delegate hears, because connect refuses to start while an attempt is
        // held.
        attempt_.reset();
        if (auto delegate = delegate_.lock()) delegate->socketConnectDidFail(*this);
        return false;
    }

    loop_ = &RunLoop::current();
    if (!attempt_->addresses.empty()) {
        tryNextAddress();
        return true;
    }
    // A host name: resolved off this thread, so a slow name server never
    // holds up the run loop.
    std::thread([weak = weakSelf<ANTCPSocket>(), attempt = attempt_, host, port, loop = loop_] {
        std::vector<Address> addresses = resolve(host, port, false);
        loop->perform(
            [weak, attempt, addresses = std::move(addresses)]() mutable {
                auto socket = weak.lock();
                // Compared by identity: after a close and a new connect, attempt_ is a different
                // object. The captured pointer keeps the old one alive, so its address can't be
                // reused for the new one.
                if (!socket || socket->attempt_ != attempt) return;
                attempt->addresses = std::move(addresses);
                socket->tryNextAddress();
            },
            DefaultRunLoopMode);
    }).detach();
    return true;
}

void ANTCPSocket::tryNextAddress() {
    // next moves on before the address is tried, so when handleEvents calls back after a failure
    // the walk resumes at the following address.
    while (attempt_ && attempt_->next < attempt_->addresses.size()) {
        const Address& address = attempt_->addresses[attempt_->next++];
        fd_ = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) continue;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0 ||
            errno == EINPROGRESS) {
            // Writable once connected (or failed): handleEvents decides.
            source_ = loop_->addFdSource(
                fd_, RunLoop::Writable,
                [weak = weakSelf<ANTCPSocket>()](unsigned events) {
                    if (auto socket = weak.lock()) socket->handleEvents(events);
                },
                DefaultRunLoopMode);
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    // Reported from the loop, never inside connect(): the delegate may let
    // go of the socket when it hears.
    loop_->perform(
        [weak = weakSelf<ANTCPSocket>()] {
            if (auto socket = weak.lock(); socket && !socket->connected_) socket->failed();
        },
        DefaultRunLoopMode);
}

void ANTCPSocket::handleEvents(unsigned events) {
    // Holds the socket through the delegate calls below, which may drop the last outside
    // reference.
    Ref<ANTCPSocket> keep = self<ANTCPSocket>();
    if (fd_ < 0) return;
    if (!connected_) {
        if (pendingError(fd_) != 0) {
            loop_->removeFdSource(source_);
            source_ = 0;
            ::close(fd_);
            fd_ = -1;
            tryNextAddress();
            return;
        }
        connected();
        return;
    }
    // A failed flush is passed on as a readable event, as the delegate has no separate call for a
    // broken connection.
    if ((events & RunLoop::Writable) && !unsent_.empty() && !flush()) events |= RunLoop::Failed;
    if (fd_ >= 0 && (events & (RunLoop::Readable | RunLoop::Failed)))
        if (auto delegate = delegate_.lock()) delegate->socketBecameReadable(*this);
}

void ANTCPSocket::connected() {
    connected_ = true;
    attempt_.reset();
    loop_->updateFdSource(source_, RunLoop::Readable | (unsent_.empty() ? 0u : unsigned(RunLoop::Writable)));
    if (auto delegate = delegate_.lock()) delegate->socketConnectDidSucceed(*this);
}

void ANTCPSocket::failed() {
    // Closing first leaves the socket ready for the delegate to call connect again from inside the
    // callback.
    close();
    if (auto delegate = delegate_.lock()) delegate->socketConnectDidFail(*this);
}

// In line, returns once the kernel has taken every byte. On the run loop, length means accepted:
// part may still wait in unsent_, and goes out in order ahead of later sends.
ssize_t ANTCPSocket::send(const char* bytes, size_t length) {
    if (fd_ < 0 || !connected_) return -1;
    if (inLine_) {
        size_t written = 0;
        while (written < length) {
            if (!waitFor(fd_, POLLOUT, millisecondsUntil(deadline_))) return -1;
            ssize_t count = ::send(fd_, bytes + written, length - written, MSG_NOSIGNAL);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count < 0) return -1;
            written += static_cast<size_t>(count);
        }
        return static_cast<ssize_t>(length);
    }
    unsent_.append(bytes, length);
    return flush() ? static_cast<ssize_t>(length) : -1;
}

bool ANTCPSocket::flush() {
    while (!unsent_.empty()) {
        ssize_t count = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
        if (count > 0) {
            unsent_.erase(0, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel's buffer is full. If 600 of 1000 bytes went out, the other 400 stay
            // queued and the next writable event continues with them.
            loop_->updateFdSource(source_, RunLoop::Readable | RunLoop::Writable);
            return true;
        } else {
            return false;
        }
    }
    // An idle socket is nearly always writable, so interest in that ends with the queue; otherwise
    // the loop would keep waking for nothing.
    loop_->updateFdSource(source_, RunLoop::Readable);
    return true;
}

// 0 means the peer has finished sending. The descriptor never blocks, so with nothing waiting the
// result is -1 and errno is EAGAIN, in line as well.
ssize_t ANTCPSocket::read(char* buffer, size_t length) {
    if (fd_ < 0 || !connected_) return -1;
    ssize_t count;
    do count = ::recv(fd_, buffer, length, 0);
    while (count < 0 && errno == EINTR);
    return count;
}

bool ANTCPSocket::readyToRead() const { return fd_ >= 0 && connected_ && waitFor(fd_, POLLIN, 0); }

bool ANTCPSocket::waitReadable(double seconds) const {
    return fd_ >= 0 && connected_ && waitFor(fd_, POLLIN, milliseconds(seconds));
}

void ANTCPSocket::close() {
    // The source goes before the descriptor, whose number the system may hand out again as soon as
    // it is closed. Repeated calls do no harm.
    if (source_ && loop_) loop_->removeFdSource(source_);
    source_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    attempt_.reset();
    connected_ = false;
    unsent_.clear();
}

} // namespace zd
