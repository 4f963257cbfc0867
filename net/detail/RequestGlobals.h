// Process-wide state of the request engine: the pool of persistent
// connections, the counters, the class-level settings and their locks.
#pragma once

#include "net/NKCacheDelegate.h"
#include "net/NKHTTPAuthentication.h"
#include "net/detail/SessionCookieList.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/net/Reachability.h"
#include "platform/net/HTTPCookie.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class HTTPMessage;
class HTTPStream;
class Timer;

namespace detail {

using Clock = std::chrono::steady_clock;

// One connection the client opened with persistence on. A request that
// finds an idle record for its scheme, host and port runs on that record's
// connection; a new record means a new connection.
struct ConnectionRecord {
    std::uint64_t id = 0;
    std::string host;
    int port = 0; // 0 when the URL names none
    std::string scheme;
    std::optional<std::uint64_t> request; // the requestID using it now
    Ref<HTTPStream> stream;               // the stream last opened on it
    std::optional<Clock::time_point> expires;
    // The last reply closed the connection or forbade its reuse: the next
    // exchange on this record dials afresh.
    bool needsNewConnection = false;
};

struct ConnectionPool {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<ConnectionRecord>> records;
    std::uint64_t lastConnectionID = 0;
    std::uint64_t lastRequestID = 0;
    int scheduledStreams = 0;
    bool updateActivityIndicator = true;
    // The indicator handler was last told "shown": the client's share of
    // the indicator, so that every show it says is matched by one hide.
    bool indicatorShown = false;
    Ref<Timer> pendingHide;
    // For tests: called on the main thread as a hide's timer fires, before
    // the hide takes the lock, where a stream may still start and end on
    // another thread. Set and cleared on the main thread only.
    std::function<void()> hideFiring;
};

// The process-wide bandwidth account. Its lock is plain: nothing that holds
// it calls anything that takes it again, and streams are paused or resumed
// only after it is released.
struct BandwidthAccount {
    std::mutex lock;
    unsigned long limit = 0;
    bool mobileOnly = false;
    bool onMobileNetwork = false;
    unsigned long bytesThisSecond = 0;
    std::optional<Date> windowEnd;
    std::deque<unsigned long> history;
    unsigned long average = 0;
    std::optional<Date> wakeUpTime;
    // Kept while the mode listens for network changes.
    Ref<Reachability> reachability;
    ObservationToken reachabilityObservation;
};

struct RequestGlobals {
    ConnectionPool pool;
    std::atomic<double> defaultTimeOutSeconds = 10.0;

    std::recursive_mutex progressLock;

    std::recursive_mutex sessionCookieLock;
    SessionCookieList sessionCookies;

    std::recursive_mutex sessionCredentialsLock; // the two stores below
    std::vector<NKSessionCredentials> sessionCredentials;
    std::vector<NKSessionCredentials> sessionProxyCredentials;
    // Held by a request from a challenge until it has applied credentials,
    // asked its delegate or shown the dialog: one request at a time.
    std::recursive_mutex delegateAuthenticationLock;
    std::function<bool(const Ref<NKHTTPRequest>&, bool proxy)> authenticationDialogPresenter;

    BandwidthAccount bandwidth;

    std::mutex settingsLock; // the values below
    Ref<NKCacheDelegate> defaultCache;
    std::optional<std::string> userAgent; // made on first use
    std::function<void(bool)> activityIndicatorHandler;
};

RequestGlobals& globals();

// Whether a reply with this head leaves its connection fit for another
// exchange: not closed, and not about to close (a Keep-Alive "max" of 5 or
// less). The Keep-Alive time-out, when the server gave one, goes to
// *keepAliveTimeout.
bool replyAllowsReuse(const HTTPMessage& head, std::optional<double>* keepAliveTimeout = nullptr);

// The shared errors of the engine, by code.
Error sharedError(int code);
Error requestError(int code, std::string description);

} // namespace detail
} // namespace zd
