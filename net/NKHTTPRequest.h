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
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/StringEncoding.h"
#include "platform/net/URL.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class HTTPStream;
class OperationQueue;
class Thread;
class Timer;
namespace detail {
struct ConnectionRecord;
}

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
    bool isCancelled() const { return cancelled_.load(); }
    bool inProgress() const { return inProgress_.load(); }
    bool complete() const { return complete_.load(); }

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
    // (the application's indicator) is called on the main thread.
    static void setNetworkActivityIndicatorHandler(std::function<void(bool visible)> handler);
    static void setShouldUpdateNetworkActivityIndicator(bool update);
    static bool isNetworkInUse();

    // Progress-indicator arithmetic shared with queues.
    static void updateProgressIndicator(const Weak<NKProgressDelegate>& indicator, std::uint64_t progress,
                                        std::uint64_t total);

    // ---- Request description

    const URL& url() const { return url_; }
    void setURL(URL url) { url_ = std::move(url); }
    const URL& originalURL() const { return originalURL_; }
    const std::string& requestMethod() const { return requestMethod_; }
    void setRequestMethod(std::string method) { requestMethod_ = std::move(method); }
    const HTTPHeaders& requestHeaders() const { return requestHeaders_; }
    void setRequestHeaders(HTTPHeaders headers) { requestHeaders_ = std::move(headers); }
    const std::vector<HTTPCookie>& requestCookies() const { return requestCookies_; }
    void setRequestCookies(std::vector<HTTPCookie> cookies) { requestCookies_ = std::move(cookies); }
    std::shared_ptr<Data> postBody() const { return postBody_; }
    void setPostBody(std::shared_ptr<Data> body) { postBody_ = std::move(body); }
    std::shared_ptr<const Data> compressedPostBody() const { return compressedPostBody_; }
    bool shouldStreamPostDataFromDisk() const { return shouldStreamPostDataFromDisk_; }
    void setShouldStreamPostDataFromDisk(bool v) { shouldStreamPostDataFromDisk_ = v; }
    const std::string& postBodyFilePath() const { return postBodyFilePath_; }
    void setPostBodyFilePath(std::string path) { postBodyFilePath_ = std::move(path); }
    const std::string& compressedPostBodyFilePath() const { return compressedPostBodyFilePath_; }
    bool didCreateTemporaryPostDataFile() const { return didCreateTemporaryPostDataFile_; }
    void setDidCreateTemporaryPostDataFile(bool v) { didCreateTemporaryPostDataFile_ = v; }
    std::uint64_t postLength() const { return postLength_; }
    void setPostLength(std::uint64_t length) { postLength_ = length; }
    bool haveBuiltPostBody() const { return haveBuiltPostBody_; }
    void setHaveBuiltPostBody(bool v) { haveBuiltPostBody_ = v; }
    bool haveBuiltRequestHeaders() const { return haveBuiltRequestHeaders_; }
    void setHaveBuiltRequestHeaders(bool v) { haveBuiltRequestHeaders_ = v; }
    bool shouldCompressRequestBody() const { return shouldCompressRequestBody_; }
    void setShouldCompressRequestBody(bool v) { shouldCompressRequestBody_ = v; }
    bool allowCompressedResponse() const { return allowCompressedResponse_; }
    void setAllowCompressedResponse(bool v) { allowCompressedResponse_ = v; }
    bool useHTTPVersionOne() const { return useHTTPVersionOne_; }
    void setUseHTTPVersionOne(bool v) { useHTTPVersionOne_ = v; }
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value info) { userInfo_ = std::move(info); }
    // 0 until the request first starts.
    std::uint64_t requestID() const { return requestID_; }
    Ref<NKHTTPRequest> mainRequest() const { return mainRequest_.lock(); }
    const std::string& runLoopMode() const { return runLoopMode_; }
    void setRunLoopMode(std::string mode) { runLoopMode_ = std::move(mode); }

    // ---- Credentials and proxy

    const std::string& username() const { return username_; }
    void setUsername(std::string v) { username_ = std::move(v); }
    const std::string& password() const { return password_; }
    void setPassword(std::string v) { password_ = std::move(v); }
    const std::string& domain() const { return domain_; }
    void setDomain(std::string v) { domain_ = std::move(v); }
    const std::string& proxyUsername() const { return proxyUsername_; }
    void setProxyUsername(std::string v) { proxyUsername_ = std::move(v); }
    const std::string& proxyPassword() const { return proxyPassword_; }
    void setProxyPassword(std::string v) { proxyPassword_ = std::move(v); }
    const std::string& proxyDomain() const { return proxyDomain_; }
    void setProxyDomain(std::string v) { proxyDomain_ = std::move(v); }
    const std::string& proxyHost() const { return proxyHost_; }
    void setProxyHost(std::string v) { proxyHost_ = std::move(v); }
    int proxyPort() const { return proxyPort_; }
    void setProxyPort(int v) { proxyPort_ = v; }
    const std::string& proxyType() const { return proxyType_; }
    void setProxyType(std::string v) { proxyType_ = std::move(v); }
    const URL& PACurl() const { return PACurl_; }
    void setPACurl(URL v) { PACurl_ = std::move(v); }
    bool useKeychainPersistence() const { return useKeychainPersistence_; }
    void setUseKeychainPersistence(bool v) { useKeychainPersistence_ = v; }
    bool useSessionPersistence() const { return useSessionPersistence_; }
    void setUseSessionPersistence(bool v) { useSessionPersistence_ = v; }
    bool useCookiePersistence() const { return useCookiePersistence_; }
    void setUseCookiePersistence(bool v) { useCookiePersistence_ = v; }
    bool shouldPresentCredentialsBeforeChallenge() const { return shouldPresentCredentialsBeforeChallenge_; }
    void setShouldPresentCredentialsBeforeChallenge(bool v) { shouldPresentCredentialsBeforeChallenge_ = v; }
    bool shouldPresentAuthenticationDialog() const { return shouldPresentAuthenticationDialog_; }
    void setShouldPresentAuthenticationDialog(bool v) { shouldPresentAuthenticationDialog_ = v; }
    bool shouldPresentProxyAuthenticationDialog() const { return shouldPresentProxyAuthenticationDialog_; }
    void setShouldPresentProxyAuthenticationDialog(bool v) { shouldPresentProxyAuthenticationDialog_ = v; }
    const std::string& authenticationScheme() const { return authenticationScheme_; }
    const std::string& authenticationRealm() const { return authenticationRealm_; }
    const std::string& proxyAuthenticationScheme() const { return proxyAuthenticationScheme_; }
    const std::string& proxyAuthenticationRealm() const { return proxyAuthenticationRealm_; }
    const Value& requestCredentials() const { return requestCredentials_; }
    void setRequestCredentials(Value v) { requestCredentials_ = std::move(v); }
    const Value& proxyCredentials() const { return proxyCredentials_; }
    void setProxyCredentials(Value v) { proxyCredentials_ = std::move(v); }
    int authenticationRetryCount() const { return authenticationRetryCount_; }
    int proxyAuthenticationRetryCount() const { return proxyAuthenticationRetryCount_; }
    // 0 none, 1 the server asked (401), 2 the proxy asked (407).
    int authenticationNeeded() const { return authenticationNeeded_; }
    // On by default; a request to a server with a self-signed certificate
    // turns it off explicitly.
    bool validatesSecureCertificate() const { return validatesSecureCertificate_; }
    void setValidatesSecureCertificate(bool v) { validatesSecureCertificate_ = v; }
    const std::vector<std::string>& clientCertificates() const { return clientCertificates_; }
    void setClientCertificates(std::vector<std::string> v) { clientCertificates_ = std::move(v); }
    const std::optional<NKClientIdentity>& clientCertificateIdentity() const { return clientCertificateIdentity_; }
    void setClientCertificateIdentity(std::optional<NKClientIdentity> v) { clientCertificateIdentity_ = std::move(v); }

    // ---- Response (read from the callbacks, or once complete)

    std::optional<HTTPHeaders> responseHeaders() const;
    std::vector<HTTPCookie> responseCookies() const;
    int responseStatusCode() const { return responseStatusCode_.load(); }
    std::string responseStatusMessage() const;
    // The body as received (still compressed when the reply was); empty
    // when the body went to a file or to the delegate.
    const Data& rawResponseData() const;
    StringEncoding responseEncoding() const { return responseEncoding_; }
    StringEncoding defaultResponseEncoding() const { return defaultResponseEncoding_; }
    void setDefaultResponseEncoding(StringEncoding v) { defaultResponseEncoding_ = v; }
    std::uint64_t contentLength() const { return contentLength_.load(); }
    const std::string& downloadDestinationPath() const { return downloadDestinationPath_; }
    void setDownloadDestinationPath(std::string v) { downloadDestinationPath_ = std::move(v); }
    const std::string& temporaryFileDownloadPath() const { return temporaryFileDownloadPath_; }
    void setTemporaryFileDownloadPath(std::string v) { temporaryFileDownloadPath_ = std::move(v); }
    bool allowResumeForFileDownloads() const { return allowResumeForFileDownloads_; }
    void setAllowResumeForFileDownloads(bool v) { allowResumeForFileDownloads_ = v; }
    std::uint64_t partialDownloadSize() const { return partialDownloadSize_; }
    std::optional<Error> error() const;
    bool downloadComplete() const { return downloadComplete_; }
    bool didUseCachedResponse() const { return didUseCachedResponse_; }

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

    void setDidStartSelector(Selector s) { didStartSelector_ = std::move(s); }
    void setDidReceiveResponseHeadersSelector(Selector s) { didReceiveResponseHeadersSelector_ = std::move(s); }
    void setDidFinishSelector(Selector s) { didFinishSelector_ = std::move(s); }
    void setDidFailSelector(Selector s) { didFailSelector_ = std::move(s); }
    // Set, it hands the body to the delegate chunk by chunk instead of keeping it.
    void setDidReceiveDataSelector(DataSelector s) { didReceiveDataSelector_ = std::move(s); }

    double timeOutSeconds() const { return timeOutSeconds_; }
    void setTimeOutSeconds(double v) { timeOutSeconds_ = v; }
    int numberOfTimesToRetryOnTimeout() const { return numberOfTimesToRetryOnTimeout_; }
    void setNumberOfTimesToRetryOnTimeout(int v) { numberOfTimesToRetryOnTimeout_ = v; }
    int retryCount() const { return retryCount_; }
    bool shouldRedirect() const { return shouldRedirect_; }
    void setShouldRedirect(bool v) { shouldRedirect_ = v; }
    bool shouldUseRFC2616RedirectBehaviour() const { return shouldUseRFC2616RedirectBehaviour_; }
    void setShouldUseRFC2616RedirectBehaviour(bool v) { shouldUseRFC2616RedirectBehaviour_ = v; }
    bool needsRedirect() const { return needsRedirect_; }
    int redirectCount() const { return redirectCount_; }
    bool showAccurateProgress() const { return showAccurateProgress_; }
    void setShowAccurateProgress(bool v) { showAccurateProgress_ = v; }
    bool shouldResetDownloadProgress() const { return shouldResetDownloadProgress_; }
    void setShouldResetDownloadProgress(bool v) { shouldResetDownloadProgress_ = v; }
    bool shouldResetUploadProgress() const { return shouldResetUploadProgress_; }
    void setShouldResetUploadProgress(bool v) { shouldResetUploadProgress_ = v; }
    std::uint64_t totalBytesRead() const { return totalBytesRead_.load(); }
    std::uint64_t totalBytesSent() const { return totalBytesSent_.load(); }
    std::uint64_t uploadBufferSize() const { return uploadBufferSize_; }
    bool shouldAttemptPersistentConnection() const { return shouldAttemptPersistentConnection_; }
    void setShouldAttemptPersistentConnection(bool v) { shouldAttemptPersistentConnection_ = v; }
    double persistentConnectionTimeoutSeconds() const { return persistentConnectionTimeoutSeconds_; }
    void setPersistentConnectionTimeoutSeconds(double v) { persistentConnectionTimeoutSeconds_ = v; }
    bool connectionCanBeReused() const { return connectionCanBeReused_; }
    Ref<NKCacheDelegate> downloadCache() const { return downloadCache_.lock(); }
    void setDownloadCache(Weak<NKCacheDelegate> cache) { downloadCache_ = std::move(cache); }
    int cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(int v) { cachePolicy_ = v; }
    int cacheStoragePolicy() const { return cacheStoragePolicy_; }
    void setCacheStoragePolicy(int v) { cacheStoragePolicy_ = v; }
    double secondsToCache() const { return secondsToCache_; }
    void setSecondsToCache(double v) { secondsToCache_ = v; }

    // The request's lock: held by every step, by cancel and by the
    // delegate accessors.
    std::recursive_mutex& cancelledLock() const { return cancelledLock_; }

protected:
    // The one failure path; overrides must call it.
    virtual void failWithError(const Error& error);
    // Reports success; runs on the request's thread before the delegate is
    // told on the main thread. Overrides must call it.
    virtual void requestFinished();
    // A new, unconfigured request of this class.
    virtual Ref<NKHTTPRequest> instantiate(URL url) const;
    // Prepares the body store (memory or a temporary file).
    void setupPostBody();

private:
    friend struct NKHTTPRequestTestAccess;

    // Lifecycle (NKHTTPRequest.cpp)
    void main() override;
    void runStartStep();
    void cancelOnRequestThread();
    void markAsFinished();
    void failWithException(const char* name, const std::string& reason);
    static Thread& networkThread();

    // Sending (NKHTTPRequestSending.cpp)
    void startRequest();
    // Picks or makes the connection record; answers the stream it replaces.
    Ref<HTTPStream> selectConnection(HTTPStream& stream);
    void scheduleReadStream();
    void unscheduleReadStream();
    void destroyReadStream();
    void cancelLoad(bool keepPostDataFile = false);
    void removeTemporaryDownloadFile();
    void removePostDataFile();
    void updatePartialDownloadSize();
    static void expirePersistentConnections();
    static void streamScheduledCountChanged(int delta);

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
    std::optional<Error> finishDownloadFile();
    std::optional<Error> checkResponseInflates();

    // Status, redirects, progress and reports (NKHTTPRequestStatus.cpp)
    void setStatusTimer(Ref<Timer> timer);
    void updateStatus();
    void checkRequestStatus();
    bool shouldTimeOut() const;
    void performRedirect();
    void attemptToApplyCredentialsAndResume();
    void performThrottling() {} // bandwidth throttling hooks in here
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
    void reportFailure();
    void callSelectorOnMainThread(Selector NKHTTPRequest::*selector,
                                  void (NKHTTPRequestDelegate::*queueMethod)(NKHTTPRequest&));
    bool isHEADTwin() const { return !mainRequest_.expired(); }
    void copySettingsInto(NKHTTPRequest& other, bool forHEAD) const;

    // Request description
    URL url_;
    URL originalURL_;
    std::string requestMethod_ = "GET";
    HTTPHeaders requestHeaders_;
    std::vector<HTTPCookie> requestCookies_;
    // How many of requestCookies_ the caller gave; the store's follow them.
    std::optional<size_t> callerCookieCount_;
    std::shared_ptr<Data> postBody_;
    std::shared_ptr<const Data> compressedPostBody_;
    bool shouldStreamPostDataFromDisk_ = false;
    std::string postBodyFilePath_;
    std::string compressedPostBodyFilePath_;
    bool didCreateTemporaryPostDataFile_ = false;
    std::FILE* postBodyWriteStream_ = nullptr;
    std::atomic<std::uint64_t> postLength_ = 0;
    bool haveBuiltPostBody_ = false;
    bool haveBuiltRequestHeaders_ = false;
    bool shouldCompressRequestBody_ = false;
    bool allowCompressedResponse_ = true;
    bool useHTTPVersionOne_ = false;
    Value userInfo_;
    std::uint64_t requestID_ = 0;
    Weak<NKHTTPRequest> mainRequest_;
    std::string runLoopMode_{DefaultRunLoopMode};

    // Credentials and proxy
    std::string username_, password_, domain_;
    std::string proxyUsername_, proxyPassword_, proxyDomain_;
    std::string proxyHost_;
    int proxyPort_ = 0;
    std::string proxyType_;
    URL PACurl_;
    bool useKeychainPersistence_ = false;
    bool useSessionPersistence_ = true;
    bool useCookiePersistence_ = true;
    bool shouldPresentCredentialsBeforeChallenge_ = true;
    bool shouldPresentAuthenticationDialog_ = false;
    bool shouldPresentProxyAuthenticationDialog_ = true;
    std::string authenticationScheme_, authenticationRealm_;
    std::string proxyAuthenticationScheme_, proxyAuthenticationRealm_;
    Value requestCredentials_, proxyCredentials_;
    int authenticationRetryCount_ = 0;
    int proxyAuthenticationRetryCount_ = 0;
    int authenticationNeeded_ = 0;
    bool validatesSecureCertificate_ = true;
    std::vector<std::string> clientCertificates_;
    std::optional<NKClientIdentity> clientCertificateIdentity_;
    std::optional<HTTPMessage> request_; // the outgoing message

    // Response
    std::optional<HTTPHeaders> responseHeaders_;
    std::vector<HTTPCookie> responseCookies_;
    std::atomic<int> responseStatusCode_ = 0;
    std::string responseStatusMessage_;
    std::optional<Data> rawResponseData_;
    mutable std::optional<Data> inflatedResponseData_;
    StringEncoding responseEncoding_ = 0;
    StringEncoding defaultResponseEncoding_ = ISOLatin1StringEncoding;
    std::atomic<std::uint64_t> contentLength_ = 0;
    std::string downloadDestinationPath_;
    std::string temporaryFileDownloadPath_;
    std::FILE* fileDownloadOutputStream_ = nullptr;
    bool allowResumeForFileDownloads_ = false;
    std::uint64_t partialDownloadSize_ = 0;
    std::optional<Error> error_;
    std::atomic<bool> complete_ = false;
    bool downloadComplete_ = false;
    bool didUseCachedResponse_ = false;

    // Behaviour and progress
    Weak<NKHTTPRequestDelegate> delegate_;
    Ref<Object> queue_;
    Weak<NKProgressDelegate> uploadProgressDelegate_;
    Weak<NKProgressDelegate> downloadProgressDelegate_;
    Selector didStartSelector_;
    Selector didReceiveResponseHeadersSelector_;
    Selector didFinishSelector_;
    Selector didFailSelector_;
    DataSelector didReceiveDataSelector_;
    double timeOutSeconds_;
    int numberOfTimesToRetryOnTimeout_ = 0;
    int retryCount_ = 0;
    bool shouldRedirect_ = true;
    bool shouldUseRFC2616RedirectBehaviour_ = false;
    bool needsRedirect_ = false;
    bool insecureRedirectWithBody_ = false;
    int redirectCount_ = 0;
    bool showAccurateProgress_ = true;
    bool shouldResetDownloadProgress_ = true;
    bool shouldResetUploadProgress_ = true;
    bool updatedProgress_ = false;
    std::atomic<std::uint64_t> totalBytesRead_ = 0;
    std::atomic<std::uint64_t> totalBytesSent_ = 0;
    std::uint64_t lastBytesRead_ = 0;
    std::uint64_t lastBytesSent_ = 0;
    std::uint64_t uploadBufferSize_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastActivityTime_;
    Ref<Timer> statusTimer_;
    std::atomic<bool> inProgress_ = false;
    RunLoop* requestRunLoop_ = nullptr; // where the request runs once started
    std::atomic<bool> cancelled_ = false;
    bool markedFinished_ = false;
    mutable std::recursive_mutex cancelledLock_;
    bool shouldAttemptPersistentConnection_ = true;
    double persistentConnectionTimeoutSeconds_ = 60.0;
    bool connectionCanBeReused_ = false;
    std::shared_ptr<detail::ConnectionRecord> connectionInfo_;
    Ref<HTTPStream> readStream_;
    bool readStreamIsScheduled_ = false;
    Weak<NKCacheDelegate> downloadCache_;
    int cachePolicy_ = NKUseDefaultCachePolicy;
    int cacheStoragePolicy_ = NKCacheForSessionDurationCacheStoragePolicy;
    double secondsToCache_ = 0;
};

} // namespace zd
