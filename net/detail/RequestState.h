// The state of one NKHTTPRequest, in the parts the engine works on: what to
// send, the body and its files, credentials and proxy, the connection with
// its time-outs and redirects, the reply, progress, the listeners, the run
// and the download cache. Only the engine's own files include it, so a
// change here does not recompile the request's users.
#pragma once

#include "net/NKHTTPRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPStream.h"
#include "platform/net/ProxyAutoConfiguration.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace zd::detail {

struct ConnectionRecord;

// The request as it goes on the wire, apart from its body.
struct RequestDescription {
    URL url;
    URL originalURL;
    std::string requestMethod = "GET";
    HTTPHeaders requestHeaders;
    std::vector<HTTPCookie> requestCookies;
    // How many of requestCookies the caller gave; the store's follow them.
    std::optional<size_t> callerCookieCount;
    bool haveBuiltRequestHeaders = false;
    bool useCookiePersistence = true;
    Value userInfo;
    std::uint64_t requestID = 0;
    Weak<NKHTTPRequest> mainRequest; // set on a HEAD twin
    std::string runLoopMode{DefaultRunLoopMode};
    std::optional<HTTPMessage> message; // the outgoing message
};

// The body, in memory or in a file, and the files the engine made for it.
// The files the engine made go with the state.
struct RequestBody {
    std::shared_ptr<Data> postBody;
    std::shared_ptr<const Data> compressedPostBody;
    bool shouldStreamPostDataFromDisk = false;
    std::string postBodyFilePath;
    std::string compressedPostBodyFilePath; // always the request's own
    bool didCreateTemporaryPostDataFile = false;
    std::FILE* postBodyWriteStream = nullptr;
    std::atomic<std::uint64_t> postLength = 0;
    bool haveBuiltPostBody = false;
    bool shouldCompressRequestBody = false;

    RequestBody() = default;
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;
    ~RequestBody();
};

struct RequestCredentials {
    std::string username, password, domain;
    std::string proxyUsername, proxyPassword, proxyDomain;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyType;
    // The proxy the settings or the auto-configuration script gave, when the request took it:
    // proxyType says only "SOCKS", this keeps which version.
    std::optional<HTTPStream::Proxy> systemProxy;
    URL PACurl;
    // The script's choices for proxyScriptURL, found on a thread of their
    // own (fetching and running it may take seconds): none when it failed.
    std::optional<std::optional<std::vector<ProxyAutoConfiguration::Choice>>> proxyScriptAnswer;
    URL proxyScriptURL;
    bool proxyScriptPending = false;
    bool useKeychainPersistence = false;
    bool useSessionPersistence = true;
    bool shouldPresentCredentialsBeforeChallenge = true;
    bool shouldPresentAuthenticationDialog = false;
    bool shouldPresentProxyAuthenticationDialog = true;
    std::string authenticationScheme, authenticationRealm;
    std::string proxyAuthenticationScheme, proxyAuthenticationRealm;
    Value requestCredentials, proxyCredentials;
    int authenticationRetryCount = 0;
    int proxyAuthenticationRetryCount = 0;
    int authenticationNeeded = 0;
    std::shared_ptr<HTTPAuthentication> requestAuthentication, proxyAuthentication;
    bool validatesSecureCertificate = true;
    std::vector<std::string> clientCertificates;
    std::optional<NKClientIdentity> clientCertificateIdentity;
};

// The connection the exchange runs on, its time-outs, retries and redirects.
struct RequestConnection {
    bool useHTTPVersionOne = false;
    double timeOutSeconds = 0;
    int numberOfTimesToRetryOnTimeout = 0;
    int retryCount = 0;
    // Off for a request the server must never see twice: no attempt after
    // the first, whatever goes wrong.
    bool shouldResendOnConnectionLoss = true;
    int maxSendsWithoutReply = NKHTTPRequest::DefaultMaxSendsWithoutReply;
    // Sends of streams that ended lost or timed out, the transport's
    // resends included.
    int sendsWithoutReply = 0;
    // What the next stream may still send (at least 1).
    int sendsLeft() const {
        int most = shouldResendOnConnectionLoss ? maxSendsWithoutReply : 1;
        return most - sendsWithoutReply;
    }
    // On NKIdleClock, which a test can hold.
    std::optional<std::chrono::steady_clock::time_point> lastActivityTime;
    // Whatever arrives, the request ends this long after its first attempt
    // began (0: no deadline).
    double deadlineSeconds = NKHTTPRequest::DefaultDeadlineSeconds;
    std::optional<std::chrono::steady_clock::time_point> firstAttemptTime;
    bool shouldRedirect = true;
    bool shouldUseRFC2616RedirectBehaviour = false;
    bool needsRedirect = false;
    bool insecureRedirectWithBody = false;
    int redirectCount = 0;
    bool shouldAttemptPersistentConnection = true;
    double persistentConnectionTimeoutSeconds = 60.0;
    bool connectionCanBeReused = false;
    std::shared_ptr<ConnectionRecord> connectionInfo;
    Ref<HTTPStream> readStream;
    bool readStreamIsScheduled = false;
};

// The reply: head, body in memory or in a download file.
// An unfinished download file goes with the state unless it may resume.
struct RequestResponse {
    bool allowCompressedResponse = true;
    std::uint64_t maxResponseSize = NKHTTPRequest::DefaultMaxResponseSize;
    std::optional<HTTPHeaders> responseHeaders;
    std::vector<HTTPCookie> responseCookies;
    std::atomic<int> responseStatusCode = 0;
    std::string responseStatusMessage;
    std::optional<Data> rawResponseData;
    std::optional<Data> inflatedResponseData;
    bool inflationFailed = false; // of the whole body: it is not tried again
    StringEncoding responseEncoding = 0;
    StringEncoding defaultResponseEncoding = ISOLatin1StringEncoding;
    std::atomic<std::uint64_t> contentLength = 0;
    std::string downloadDestinationPath;
    std::string temporaryFileDownloadPath;
    std::FILE* fileDownloadOutputStream = nullptr;
    bool allowResumeForFileDownloads = false;
    std::uint64_t partialDownloadSize = 0;
    bool downloadComplete = false;
    bool didUseCachedResponse = false;

    RequestResponse() = default;
    RequestResponse(const RequestResponse&) = delete;
    RequestResponse& operator=(const RequestResponse&) = delete;
    ~RequestResponse();
};

struct RequestProgress {
    Weak<NKProgressDelegate> uploadProgressDelegate;
    Weak<NKProgressDelegate> downloadProgressDelegate;
    bool showAccurateProgress = true;
    bool shouldResetDownloadProgress = true;
    bool shouldResetUploadProgress = true;
    bool updatedProgress = false;
    std::atomic<std::uint64_t> totalBytesRead = 0;
    std::atomic<std::uint64_t> totalBytesSent = 0;
    std::uint64_t lastBytesRead = 0;
    std::uint64_t lastBytesSent = 0;
    std::uint64_t uploadBufferSize = 0;
};

// Who hears of the request's events.
struct RequestListeners {
    Weak<NKHTTPRequestDelegate> delegate;
    Ref<Object> queue;
    NKHTTPRequest::Selector didStartSelector;
    NKHTTPRequest::Selector didReceiveResponseHeadersSelector;
    NKHTTPRequest::Selector didFinishSelector;
    NKHTTPRequest::Selector didFailSelector;
    NKHTTPRequest::DataSelector didReceiveDataSelector;
};

// Where and how far the request runs, under its lock.
struct RequestRun {
    mutable std::recursive_mutex lock;
    std::atomic<bool> inProgress = false;
    std::atomic<bool> complete = false;
    std::atomic<bool> cancelled = false;
    bool markedFinished = false;
    std::optional<Error> error;
    RunLoop* requestRunLoop = nullptr; // where the request runs once started
    Ref<Timer> statusTimer;
};

struct RequestCacheSettings {
    Weak<NKCacheDelegate> downloadCache;
    int cachePolicy = NKUseDefaultCachePolicy;
    int cacheStoragePolicy = NKCacheForSessionDurationCacheStoragePolicy;
    double secondsToCache = 0;
};

struct RequestState {
    RequestDescription description;
    RequestBody body;
    RequestCredentials credentials;
    RequestConnection connection;
    RequestResponse response;
    RequestProgress progress;
    RequestListeners listeners;
    RequestRun run;
    RequestCacheSettings cache;
};

} // namespace zd::detail
