// HTTPStream: one HTTP exchange, read like a stream of body bytes.
//
// The request engine makes a stream from a request message and an optional
// body (memory or a file), schedules it on a run loop in a mode, sets its
// client and opens it. The client hears OpenCompleted, HasBytesAvailable
// (also once when the response head is complete), ErrorOccurred and
// EndEncountered on that loop, in that mode; it calls read() and
// responseHead() from there. unschedule() pauses the exchange, schedule()
// on the same loop resumes it.
//
// Under it, libcurl does the connecting, TLS, proxies and chunked transfer
// only: redirects, cookies, authentication, content decoding and
// "Expect: 100-continue" stay off, because the engine does those itself.
// Every stream scheduled on one loop in one mode shares one curl multi
// handle and its cache of open connections; so a synchronous request that
// runs the loop in a private mode has connections of its own.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class InputStream;
class RunLoop;
namespace detail {
class CurlMulti;
}

inline constexpr const char* HTTPStreamErrorDomain = "HTTPStreamErrorDomain";

// The codes of HTTPStreamErrorDomain: what went wrong, sorted the way the
// engine needs to tell failures apart.
enum class HTTPStreamErrorKind {
    Other = 1,
    HostNotFound = 2,
    CannotConnect = 3,
    // The connection went away mid-exchange, or before the response head
    // was complete: worth one more try on a new connection.
    ConnectionLost = 4,
    SecureConnectionFailed = 5,
    ProxyFailed = 6,
    // The body file could not be opened or read.
    BodyUnreadable = 7,
    TimedOut = 8,
};

class HTTPStream : public Object {
public:
    enum class Event { OpenCompleted, HasBytesAvailable, ErrorOccurred, EndEncountered };
    enum class Status { NotOpen, Open, AtEnd, Error, Closed };
    using Client = std::function<void(Event)>;

    struct Proxy {
        enum class Type { HTTP, SOCKS4, SOCKS5 };
        std::string host;
        int port = 0;
        Type type = Type::HTTP;
    };

    struct TLSSettings {
        bool validatesCertificateChain = true;
        // PEM files of a client identity; the certificate file may carry the chain.
        std::string clientCertificateFile;
        std::string clientKeyFile;
    };

    // A stream without a body, with a body held in memory, or with a body
    // read from a file when the stream opens.
    explicit HTTPStream(HTTPMessage request);
    HTTPStream(HTTPMessage request, std::shared_ptr<const Data> body);
    HTTPStream(HTTPMessage request, std::string bodyFilePath);
    // A body read from a stream the exchange opens, measures and closes.
    HTTPStream(HTTPMessage request, Ref<InputStream> body);
    ~HTTPStream() override;

    const HTTPMessage& request() const;

    // Settings; only before open().
    void setProxy(std::optional<Proxy> proxy); // nullopt: connect directly
    void setTLSSettings(TLSSettings settings);
    // A fresh connection for this exchange instead of an idle open one.
    void setShouldForceNewConnection(bool force);
    // Close the connection after this exchange instead of keeping it open.
    void setShouldForbidReuse(bool forbid);
    // Asked once the response head is complete: false closes the connection
    // after this exchange. Without a policy any complete head keeps it. A
    // reply that ends before its head always closes it.
    using ReusePolicy = std::function<bool(const HTTPMessage& head)>;
    void setReusePolicy(ReusePolicy policy);
    // An idle connection older than this is not reused (0: curl's default).
    void setMaxIdleSeconds(double seconds);
    // How many times the transport may send the request in all (default 2).
    // curl sends a request again by itself when a kept-alive connection
    // turns out dead, trying each idle connection in turn: past this number
    // the exchange fails as a lost connection instead. 1 for a request the
    // server must never see twice.
    void setMaxSends(int sends);

    void setClient(Client client);
    void schedule(RunLoop& loop, std::string_view mode);
    void unschedule();
    bool isScheduled() const;

    // Starts the exchange; the stream must be scheduled. False (with error())
    // when it cannot start.
    bool open();
    // Stops the exchange; no event follows. An exchange cut short closes its
    // connection; a finished one leaves it open for the next request.
    void close();

    Status status() const;
    std::optional<Error> error() const;

    // Up to `capacity` body bytes; 0 when none are waiting.
    size_t read(std::uint8_t* buffer, size_t capacity);
    bool hasBytesAvailable() const;

    // The response head once it is complete, else null.
    const HTTPMessage* responseHead() const;
    // Body bytes the transport has taken from the request body so far.
    std::uint64_t bodyBytesWritten() const;
    // How many times the request went out on a connection, the transport's
    // own resends included.
    int timesSent() const;
    // Whether the exchange ran on a connection an earlier one opened; known
    // once the response head is complete or the exchange failed.
    bool connectionWasReused() const;
    // Whether any byte of the reply (head or body) has arrived.
    bool receivedReplyBytes() const;

    struct Impl;

private:
    friend class detail::CurlMulti;
    std::unique_ptr<Impl> impl_;
};

} // namespace zd
