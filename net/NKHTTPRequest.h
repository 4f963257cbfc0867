// NKHTTPRequest: one HTTP exchange of the client library.
//
// A request holds everything about one exchange: URL, method, headers, body
// (in memory or in a file, optionally gzip-compressed), cookies, credentials,
// proxy, the reply and its body, progress counters, time-out and retry
// settings. Make one with requestWithURL(), configure it, and either
// startSynchronous() (runs on the calling thread, in a private run-loop
// mode, and returns when done) or startAsynchronous() (runs on the shared
// queue, at most 4 at once, on the one network thread). The delegate hears
// started, headers, then finished or failed, always on the main thread.
//
// A request follows redirects (at most 5), keeps and sends cookies through
// the shared cookie store, asks for and inflates gzip replies, retries on
// time-out as often as allowed and once on a lost connection, and reuses
// open connections to the same server. It is an asynchronous Operation;
// once finished it is not started again: copy() makes a fresh attempt.
// Subclasses (form bodies, the add-on request) add their own body step and
// hook requestFinished() / failWithError(), calling the base.
#pragma once

#include "net/NKCacheDelegate.h"
#include "net/NKHTTPAuthentication.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/StringEncoding.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class HTTPStream;
class OperationQueue;
class Thread;
class Timer;
namespace detail {
struct RequestState;
struct RequestListeners;
} // namespace detail

inline constexpr const char* NetworkRequestErrorDomain = "NKHTTPRequestErrorDomain";
// The run-loop mode a synchronous request runs its calling thread's loop in.
inline constexpr std::string_view NKHTTPRequestRunLoopMode = "NKHTTPRequestRunLoopMode";

// The codes of NetworkRequestErrorDomain.
enum NKNetworkErrorType : int {
    NKConnectionFailureErrorType = 1,
    NKRequestTimedOutErrorType = 2,
    NKAuthenticationErrorType = 3,
    NKRequestCancelledErrorType = 4,
    NKUnableToCreateRequestErrorType = 5,
    NKInternalErrorWhileBuildingRequestType = 6,
    NKInternalErrorWhileApplyingCredentialsType = 7,
    NKFileManagementError = 8,
    NKTooMuchRedirectionErrorType = 9,
    NKUnhandledExceptionError = 10,
    // The reply is larger than maxResponseSize() allows.
    NKResponseTooLargeErrorType = 11,
};

// Proxy kinds for proxyType().
inline constexpr const char* NKProxyTypeHTTP = "HTTP";
inline constexpr const char* NKProxyTypeSOCKS = "SOCKS";

// A client certificate and its key, as PEM files.
struct NKClientIdentity {
    std::string certificateFile;
    std::string privateKeyFile;
};

class NKHTTPRequest : public Operation {
public:
    // An event callback: called on the main thread with the request's
    // delegate, so it may call any method of it (the default ones call
    // requestStarted(), requestFinished()...). Empty: nothing is sent.
    using Selector = std::function<void(NKHTTPRequestDelegate& delegate, NKHTTPRequest& request)>;
    using DataSelector = std::function<void(NKHTTPRequestDelegate& delegate, NKHTTPRequest& request, const Data& data)>;

    explicit NKHTTPRequest(URL url);
    ~NKHTTPRequest() override;

    static Ref<NKHTTPRequest> requestWithURL(URL url);
    static Ref<NKHTTPRequest> requestWithURLUsingCache(URL url, const Ref<NKCacheDelegate>& cache,
                                                       int cachePolicy = NKUseDefaultCachePolicy);

    // A new request of the same class for the same URL and settings; a body
    // already built goes with it unchanged, the headers are built again.
    virtual Ref<NKHTTPRequest> copy() const;

    // ---- Running

    // Virtual so that a subclass's additions to starting (the add-on
    // request's activity indicator) hold however the request is reached.
    virtual void startSynchronous();
    virtual void startAsynchronous();
    void start() override;
    void cancel() override;
    bool isCancelled() const;
    bool inProgress() const;
    bool complete() const;

    static Ref<OperationQueue> sharedQueue();
    static double defaultTimeOutSeconds();
    // For requests made from now on.
    static void setDefaultTimeOutSeconds(double seconds);

    // ---- Building

    void addRequestHeader(std::string_view name, std::string value);
    void appendPostData(const Data& data);
    void appendPostData(const void* bytes, size_t length);
    void appendPostDataFromFile(const std::string& path);
    // Measures the body and sets "Content-Length" (and POST for a body on
    // GET, DELETE or HEAD); once. Subclasses write their body first.
    virtual void buildPostBody();
    void buildRequestHeaders();
    void applyCookieHeader();
    void applyAuthorizationHeader();
    void addBasicAuthenticationHeader(const std::string& username, const std::string& password);

    // ---- Authentication (NKHTTPRequestAuthentication.cpp)

    // The session stores: credentials that worked, for this process run.
    static std::vector<NKSessionCredentials> sessionCredentialsStore();
    static std::vector<NKSessionCredentials> sessionProxyCredentialsStore();
    // Replace any entry holding the same credentials, then append.
    static void storeAuthenticationCredentialsInSessionStore(NKSessionCredentials entry);
    static void storeProxyAuthenticationCredentialsInSessionStore(NKSessionCredentials entry);
    static void removeAuthenticationCredentialsFromSessionStore(const Value& credentials);
    static void removeProxyAuthenticationCredentialsFromSessionStore(const Value& credentials);
    // Permanent storage in the keychain, one credential per protection space.
    static void saveCredentials(const Value& credentials, const std::string& host, int port,
                                const std::string& protocol, const std::string& realm);
    static void saveCredentials(const Value& credentials, const std::string& proxyHost, int port,
                                const std::string& realm);
    static Value savedCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                         const std::string& realm);
    static Value savedCredentialsForProxy(const std::string& host, int port, const std::string& protocol,
                                          const std::string& realm);
    static void removeCredentialsForHost(const std::string& host, int port, const std::string& protocol,
                                         const std::string& realm);
    static void removeCredentialsForProxy(const std::string& host, int port, const std::string& realm);
    // Shows the login dialog for a request (proxy: for its proxy); answers
    // false when it cannot. Installed by the UI; none by default.
    static void setAuthenticationDialogPresenter(std::function<bool(const Ref<NKHTTPRequest>&, bool proxy)> presenter);

    std::optional<NKSessionCredentials> findSessionAuthenticationCredentials() const;
    std::optional<NKSessionCredentials> findSessionProxyAuthenticationCredentials() const;
    // A credential dictionary, or null.
    Value findCredentials();
    Value findProxyCredentials();
    bool applyCredentials(const Value& credentials);
    bool applyProxyCredentials(const Value& credentials);
    void saveCredentialsToKeychain(const Value& credentials);
    void saveProxyCredentialsToKeychain(const Value& credentials);
    bool askDelegateForCredentials();
    bool askDelegateForProxyCredentials();
    bool showAuthenticationDialog();
    bool showProxyAuthenticationDialog();
    // The answer to a delegate or the dialog, from any thread.
    void retryUsingSuppliedCredentials();
    void cancelAuthentication();
    // The id of the pooled connection the request uses, if any.
    std::optional<std::uint64_t> connectionID() const;

    // The twin that asks a server for the size of this request's reply.
    Ref<NKHTTPRequest> HEADRequest() const;

    // ---- The reply

    // The body, inflated when the reply was gzip-compressed; nullopt when
    // inflating fails.
    std::optional<Data> responseData() const;
    // The body as text in responseEncoding(); nullopt without a body or when
    // it is not valid text.
    std::optional<std::string> responseString() const;
    bool isResponseCompressed() const;

    // ---- Class utilities

    static std::vector<HTTPCookie> sessionCookies();
    // Deletes the current session cookies from the shared store, then keeps
    // the given list.
    static void setSessionCookies(std::vector<HTTPCookie> cookies);
    static void addSessionCookie(const HTTPCookie& cookie);
    static void clearSession();

    static std::optional<Data> uncompressZippedData(const Data& data);
    static int uncompressZippedDataFromFile(const std::string& source, const std::string& destination);
    static std::optional<Data> compressData(const Data& data);
    static int compressDataFromFile(const std::string& source, const std::string& destination);
    static std::optional<std::string> mimeTypeForFileAtPath(const std::string& path);
    static std::string base64forData(const Data& data);
    static std::optional<Date> dateFromRFC1123String(std::string_view text);
    // The text encoding a reply's "Content-Type" names in its first
    // "charset" parameter (bare or quoted), where the platform knows the
    // name; else `fallback`.
    static StringEncoding stringEncodingFromContentType(const std::optional<std::string>& contentType,
                                                        StringEncoding fallback);
    static Ref<NKCacheDelegate> defaultCache();
    static void setDefaultCache(Ref<NKCacheDelegate> cache);

    // The "User-Agent" sent when the caller sets none: the application's
    // name and version, the device and system, and the locale; empty when
    // the application's name is unknown.
    static std::string defaultUserAgentString();
    // Replaces the bundle's information the user agent is made from
    // ("CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString",
    // "CFBundleVersion").
    static void setBundleInformation(Value info);

    // The network-activity indicator: shown while any request's stream is
    // scheduled, hidden half a second after the last one goes. The handler
    // (the application's indicator) is called on the main thread, with
    // true and false in turn: a stream that starts within the hide delay
    // keeps the indicator shown without saying so again.
    static void setNetworkActivityIndicatorHandler(std::function<void(bool visible)> handler);
    static void setShouldUpdateNetworkActivityIndicator(bool update);
    static bool isNetworkInUse();

    // ---- Bandwidth (NKHTTPRequestThrottling.cpp)
    //
    // Every request of the process shares one account: bytes read and sent
    // are counted into one-second windows, whose recent history gives an
    // average. With a limit in force, a request's stream is paused until
    // a wake-up time once a window has used the limit, and body reads are
    // cut short. Times come from the settable Clock.

    // A limit is in force: the device is on the mobile network in the
    // mobile-only mode, or a limit is set outside that mode.
    static bool isBandwidthThrottled();
    // Bytes per second; 0 for none.
    static unsigned long maxBandwidthPerSecond();
    static void setMaxBandwidthPerSecond(unsigned long bytes);
    static void incrementBandwidthUsedInLastSecond(unsigned long bytes);
    static unsigned long averageBandwidthUsedPerSecond();
    // Closes a window that has run out and sets the wake-up time when this
    // window has used more than the limit.
    static void measureBandwidthUsage();
    // The longest body read allowed now.
    static unsigned long maxUploadReadLength();
    // On: the mobile-only mode with 14800 bytes per second. Off: no limit.
    static void setShouldThrottleBandwidthForWWAN(bool throttle);
    static void throttleBandwidthForWWANUsingLimit(unsigned long limit);
    static bool isNetworkReachableViaWWAN();
    static void registerForNetworkReachabilityNotifications();
    static void unsubscribeFromNetworkReachabilityNotifications();
    static void reachabilityChanged();
    // When paused streams may read again; nullopt before any limit bit.
    static std::optional<Date> bandwidthThrottlingWakeUpTime();
    // Pauses or resumes this request's stream by the account; the body
    // stream calls it for every read.
    void performThrottling();

    // Progress-indicator arithmetic shared with queues.
    static void updateProgressIndicator(const Weak<NKProgressDelegate>& indicator, std::uint64_t progress,
                                        std::uint64_t total);

    // ---- Request description

    const URL& url() const;
    void setURL(URL url);
    const URL& originalURL() const;
    const std::string& requestMethod() const;
    void setRequestMethod(std::string method);
    const HTTPHeaders& requestHeaders() const;
    void setRequestHeaders(HTTPHeaders headers);
    const std::vector<HTTPCookie>& requestCookies() const;
    void setRequestCookies(std::vector<HTTPCookie> cookies);
    std::shared_ptr<Data> postBody() const;
    void setPostBody(std::shared_ptr<Data> body);
    std::shared_ptr<const Data> compressedPostBody() const;
    bool shouldStreamPostDataFromDisk() const;
    void setShouldStreamPostDataFromDisk(bool v);
    const std::string& postBodyFilePath() const;
    void setPostBodyFilePath(std::string path);
    const std::string& compressedPostBodyFilePath() const;
    bool didCreateTemporaryPostDataFile() const;
    void setDidCreateTemporaryPostDataFile(bool v);
    std::uint64_t postLength() const;
    void setPostLength(std::uint64_t length);
    bool haveBuiltPostBody() const;
    void setHaveBuiltPostBody(bool v);
    bool haveBuiltRequestHeaders() const;
    void setHaveBuiltRequestHeaders(bool v);
    bool shouldCompressRequestBody() const;
    void setShouldCompressRequestBody(bool v);
    bool allowCompressedResponse() const;
    void setAllowCompressedResponse(bool v);
    bool useHTTPVersionOne() const;
    void setUseHTTPVersionOne(bool v);
    const Value& userInfo() const;
    void setUserInfo(Value info);
    // 0 until the request first starts.
    std::uint64_t requestID() const;
    Ref<NKHTTPRequest> mainRequest() const;
    const std::string& runLoopMode() const;
    void setRunLoopMode(std::string mode);

    // ---- Credentials and proxy

    const std::string& username() const;
    void setUsername(std::string v);
    const std::string& password() const;
    void setPassword(std::string v);
    const std::string& domain() const;
    void setDomain(std::string v);
    const std::string& proxyUsername() const;
    void setProxyUsername(std::string v);
    const std::string& proxyPassword() const;
    void setProxyPassword(std::string v);
    const std::string& proxyDomain() const;
    void setProxyDomain(std::string v);
    const std::string& proxyHost() const;
    void setProxyHost(std::string v);
    int proxyPort() const;
    void setProxyPort(int v);
    const std::string& proxyType() const;
    void setProxyType(std::string v);
    const URL& PACurl() const;
    void setPACurl(URL v);
    bool useKeychainPersistence() const;
    void setUseKeychainPersistence(bool v);
    bool useSessionPersistence() const;
    void setUseSessionPersistence(bool v);
    bool useCookiePersistence() const;
    void setUseCookiePersistence(bool v);
    bool shouldPresentCredentialsBeforeChallenge() const;
    void setShouldPresentCredentialsBeforeChallenge(bool v);
    bool shouldPresentAuthenticationDialog() const;
    void setShouldPresentAuthenticationDialog(bool v);
    bool shouldPresentProxyAuthenticationDialog() const;
    void setShouldPresentProxyAuthenticationDialog(bool v);
    const std::string& authenticationScheme() const;
    const std::string& authenticationRealm() const;
    const std::string& proxyAuthenticationScheme() const;
    const std::string& proxyAuthenticationRealm() const;
    const Value& requestCredentials() const;
    void setRequestCredentials(Value v);
    const Value& proxyCredentials() const;
    void setProxyCredentials(Value v);
    int authenticationRetryCount() const;
    int proxyAuthenticationRetryCount() const;
    // 0 none, 1 the server asked (401), 2 the proxy asked (407).
    int authenticationNeeded() const;
    // On by default; a request to a server with a self-signed certificate
    // turns it off explicitly.
    bool validatesSecureCertificate() const;
    void setValidatesSecureCertificate(bool v);
    const std::vector<std::string>& clientCertificates() const;
    void setClientCertificates(std::vector<std::string> v);
    const std::optional<NKClientIdentity>& clientCertificateIdentity() const;
    void setClientCertificateIdentity(std::optional<NKClientIdentity> v);

    // ---- Response (read from the callbacks, or once complete)

    std::optional<HTTPHeaders> responseHeaders() const;
    std::vector<HTTPCookie> responseCookies() const;
    int responseStatusCode() const;
    std::string responseStatusMessage() const;
    // The body as received (still compressed when the reply was); empty
    // when the body went to a file or to the delegate.
    const Data& rawResponseData() const;
    StringEncoding responseEncoding() const;
    StringEncoding defaultResponseEncoding() const;
    void setDefaultResponseEncoding(StringEncoding v);
    std::uint64_t contentLength() const;
    const std::string& downloadDestinationPath() const;
    void setDownloadDestinationPath(std::string v);
    const std::string& temporaryFileDownloadPath() const;
    void setTemporaryFileDownloadPath(std::string v);
    bool allowResumeForFileDownloads() const;
    void setAllowResumeForFileDownloads(bool v);
    std::uint64_t partialDownloadSize() const;
    std::optional<Error> error() const;
    bool downloadComplete() const;
    bool didUseCachedResponse() const;

    // ---- Behaviour and progress

    Ref<NKHTTPRequestDelegate> delegate() const;
    void setDelegate(Weak<NKHTTPRequestDelegate> delegate);
    // The queue the request reports to (a network queue); held strongly.
    Ref<Object> queue() const;
    void setQueue(Ref<Object> queue);
    Ref<NKProgressDelegate> uploadProgressDelegate() const;
    void setUploadProgressDelegate(Weak<NKProgressDelegate> delegate);
    Ref<NKProgressDelegate> downloadProgressDelegate() const;
    void setDownloadProgressDelegate(Weak<NKProgressDelegate> delegate);

    void setDidStartSelector(Selector s);
    void setDidReceiveResponseHeadersSelector(Selector s);
    void setDidFinishSelector(Selector s);
    void setDidFailSelector(Selector s);
    // Set, it hands the body to the delegate chunk by chunk instead of keeping it.
    void setDidReceiveDataSelector(DataSelector s);

    double timeOutSeconds() const;
    void setTimeOutSeconds(double v);
    int numberOfTimesToRetryOnTimeout() const;
    void setNumberOfTimesToRetryOnTimeout(int v);
    int retryCount() const;
    // On (the default): a reused connection found dead before any byte of
    // the reply came is dialled afresh and the request sent once more, and
    // a time-out restarts it as numberOfTimesToRetryOnTimeout allows. Off:
    // the request goes out once, also at the transport, and a loss fails it.
    bool shouldResendOnConnectionLoss() const;
    void setShouldResendOnConnectionLoss(bool v);
    // How many times in all the request may go out without a reply: the
    // transport's own resends on dead kept-alive connections, the resend on
    // a new connection and those after a time-out count alike (default 2;
    // 1 while shouldResendOnConnectionLoss is off). A caller that sends a
    // copy of a failed request gives the copy what is left.
    static constexpr int DefaultMaxSendsWithoutReply = 2;
    int maxSendsWithoutReply() const;
    void setMaxSendsWithoutReply(int sends);
    // How many times it went out and no reply came.
    int sendsWithoutReply() const;
    // The most bytes of reply body the request takes, as announced or as
    // they arrive (chunked and unannounced replies too); past it the
    // request fails with NKResponseTooLargeErrorType. Bounded by default: a
    // caller that means to take more (a big download) says so; 0: no limit.
    static constexpr std::uint64_t DefaultMaxResponseSize = std::uint64_t{16} << 20;
    std::uint64_t maxResponseSize() const;
    void setMaxResponseSize(std::uint64_t bytes);
    // The longest the whole request may take, from its first attempt to its
    // end, however steadily bytes arrive; past it the request times out
    // without a retry. Bounded by default, as the size is; 0: no deadline,
    // only the inactivity time-out.
    static constexpr double DefaultDeadlineSeconds = 300;
    double deadlineSeconds() const;
    void setDeadlineSeconds(double seconds);
    bool shouldRedirect() const;
    void setShouldRedirect(bool v);
    bool shouldUseRFC2616RedirectBehaviour() const;
    void setShouldUseRFC2616RedirectBehaviour(bool v);
    bool needsRedirect() const;
    int redirectCount() const;
    bool showAccurateProgress() const;
    void setShowAccurateProgress(bool v);
    bool shouldResetDownloadProgress() const;
    void setShouldResetDownloadProgress(bool v);
    bool shouldResetUploadProgress() const;
    void setShouldResetUploadProgress(bool v);
    std::uint64_t totalBytesRead() const;
    std::uint64_t totalBytesSent() const;
    std::uint64_t uploadBufferSize() const;
    bool shouldAttemptPersistentConnection() const;
    void setShouldAttemptPersistentConnection(bool v);
    double persistentConnectionTimeoutSeconds() const;
    void setPersistentConnectionTimeoutSeconds(double v);
    bool connectionCanBeReused() const;
    Ref<NKCacheDelegate> downloadCache() const;
    void setDownloadCache(Weak<NKCacheDelegate> cache);
    int cachePolicy() const;
    void setCachePolicy(int v);
    int cacheStoragePolicy() const;
    void setCacheStoragePolicy(int v);
    double secondsToCache() const;
    void setSecondsToCache(double v);

    // The request's lock: held by every step, by cancel and by the
    // delegate accessors.
    std::recursive_mutex& cancelledLock() const;

protected:
    // The one failure path; overrides must call it.
    virtual void failWithError(const Error& error);
    // Reports success; runs on the request's thread before the delegate is
    // told on the main thread. Overrides must call it.
    virtual void requestFinished();
    // Queues the failure's report to the delegate on the main thread (from
    // failWithError, when there is one to report). Overrides must call it.
    virtual void reportFailure();
    // A new, unconfigured request of this class.
    virtual Ref<NKHTTPRequest> instantiate(URL url) const;
    // Prepares the body store (memory or a temporary file).
    void setupPostBody();

private:
    // Lifecycle (NKHTTPRequest.cpp)
    void main() override;
    void runStartStep();
    void cancelOnRequestThread();
    void markAsFinished();
    void failWithException(const char* name, const std::string& reason);
    static Thread& networkThread();

    // Sending (NKHTTPRequestSending.cpp)
    // True while the auto-configuration script is being asked elsewhere; the
    // start resumes when it answers.
    bool awaitingProxyScript();
    void startRequest();
    // Picks or makes the connection record; answers the stream it replaces.
    Ref<HTTPStream> selectConnection(HTTPStream& stream);
    void scheduleReadStream();
    void unscheduleReadStream();
    void destroyReadStream();
    void cancelLoad(bool keepPostDataFile = false);
    void removeTemporaryDownloadFile();
    // The body files the request made itself: the temporary body file, or
    // else the compressed copy of the caller's.
    void removeOwnPostBodyFiles();
    void removePostDataFile();
    void updatePartialDownloadSize();
    static void expirePersistentConnections();
    static void streamScheduledCountChanged(int delta);
    // The bandwidth account has paused reading until a time still to come.
    static bool bandwidthWakeUpIsAhead();

    // Response (NKHTTPRequestResponse.cpp)
    void handleNetworkEvent(int event);
    void readResponseHeaders();
    void parseStringEncodingFromHeaders();
    void handleBytesAvailable();
    void handleStreamComplete();
    void handleStreamError();
    bool retryUsingNewConnection();
    bool useDataFromCache();
    void deliverBytes(const std::uint8_t* bytes, size_t count);
    // Fails the request when `bytes` pass maxResponseSize(); true when it did.
    bool failIfReplyTooLarge(std::uint64_t bytes);
    std::optional<Error> finishDownloadFile();
    std::optional<Error> checkResponseInflates();

    // Status, redirects, progress and reports (NKHTTPRequestStatus.cpp)
    void setStatusTimer(Ref<Timer> timer);
    void updateStatus();
    void checkRequestStatus();
    bool shouldTimeOut() const;
    bool passedDeadline() const;
    void performRedirect();
    void attemptToApplyCredentialsAndResume();
    void attemptToApplyProxyCredentialsAndResume();
    void failAuthentication();
    // The challenge step after the object's validity is known; `proxy`
    // picks the fields.
    void resumeWithKnownAuthentication(bool proxy);
    bool applySessionEntry(bool proxy);
    // The credentials and the delegate of the server's challenge, or of
    // the proxy's.
    bool applyChallengeCredentials(const Value& credentials, bool proxy);
    bool askDelegate(bool proxy);
    void performOnRequestThread(std::function<void()> fn);
    void updateProgressIndicators();
    void updateUploadProgress();
    void updateDownloadProgress();
    void incrementUploadSizeBy(std::int64_t bytes);
    void incrementDownloadSizeBy(std::int64_t bytes);
    void removeUploadProgressSoFar();
    void sendProgress(void (NKProgressDelegate::*method)(NKHTTPRequest&, std::int64_t), bool upload,
                      std::int64_t amount);
    void requestStarted();
    void requestReceivedResponseHeaders();
    void callSelectorOnMainThread(Selector detail::RequestListeners::*selector,
                                  void (NKHTTPRequestDelegate::*queueMethod)(NKHTTPRequest&));
    bool isHEADTwin() const;
    void copySettingsInto(NKHTTPRequest& other, bool forHEAD) const;
    void carryPostBodyFileInto(NKHTTPRequest& other) const;

    // Everything a request knows, in named parts (net/detail/RequestState.h):
    // a change to one part recompiles the engine, not its users.
    std::unique_ptr<detail::RequestState> d_;
};

} // namespace zd
