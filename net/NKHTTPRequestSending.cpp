// Turning a configured request into bytes on a connection: the body, the
// headers, the stream with its TLS and proxy settings, the pool of
// persistent connections, and stopping and cleaning up.
#include "net/NKHTTPRequest.h"
#include "net/NKIdleClock.h"

#include "net/NKInputStream.h"
#include "net/detail/Files.h"
#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPStream.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "platform/net/ProxySettings.h"

#include <algorithm>
#include <thread>

namespace zd {

using namespace detail;

// ---- Body

void NKHTTPRequest::addRequestHeader(std::string_view name, std::string value) {
    d_->description.requestHeaders.set(name, std::move(value));
}

// Picks where the body is gathered: a file when it is streamed from disk, a byte vector in memory
// otherwise. Each branch creates only what is still lacking, so every append can call this first
// without losing bytes gathered earlier.
void NKHTTPRequest::setupPostBody() {
    if (!d_->body.shouldStreamPostDataFromDisk) {
        if (!d_->body.postBody) d_->body.postBody = std::make_shared<Data>();
        return;
    }
    // An empty path means the caller named no file. The request then makes one and marks it as its
    // own; removeOwnPostBodyFiles goes by that mark when it decides whether the body file may be
    // deleted.
    if (d_->body.postBodyFilePath.empty()) {
        d_->body.postBodyFilePath = makeTemporaryFile();
        d_->body.didCreateTemporaryPostDataFile = true;
    }
    // A body file of the request's own may already hold a body carried from
    // the request it was copied from.
    if (!d_->body.postBodyWriteStream)
        d_->body.postBodyWriteStream =
            std::fopen(d_->body.postBodyFilePath.c_str(), d_->body.didCreateTemporaryPostDataFile ? "ab" : "wb");
}

void NKHTTPRequest::appendPostData(const Data& data) { appendPostData(data.data(), data.size()); }

// A zero length still sets up the store before returning, so an empty append leaves an empty body
// in place rather than none.
void NKHTTPRequest::appendPostData(const void* bytes, size_t length) {
    setupPostBody();
    if (length == 0) return;
    if (d_->body.shouldStreamPostDataFromDisk) {
        // A stream that setupPostBody could not open is still null here, and is reported in the
        // same way as a short write.
        if (!d_->body.postBodyWriteStream || std::fwrite(bytes, 1, length, d_->body.postBodyWriteStream) != length)
            failWithError(requestError(NKFileManagementError, format("Failed to write to file at path '%s'",
                                                                     d_->body.postBodyFilePath.c_str())));
        return;
    }
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    d_->body.postBody->insert(d_->body.postBody->end(), begin, begin + length);
}

void NKHTTPRequest::appendPostDataFromFile(const std::string& path) {
    setupPostBody();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    // Pieces of 256 KiB keep a large file out of memory when the body goes to disk. A file of
    // 600000 bytes is appended as 262144, 262144 and 75712 bytes, and the read of zero bytes after
    // them ends the loop.
    std::vector<std::uint8_t> chunk(262144);
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), file)) appendPostData(chunk.data(), n);
    std::fclose(file);
}

// Closes the body for writing, makes the compressed copy if one is wanted and fixes the length to
// announce. Once it has succeeded, further calls return at once; the failing paths return before
// the flag is set.
void NKHTTPRequest::buildPostBody() {
    if (d_->body.haveBuiltPostBody) return;
    if (!d_->body.postBodyFilePath.empty()) {
        // The stream has to be closed before the file is measured or compressed: bytes still in
        // the stdio buffer would be missing from both the size and the compressed copy.
        if (d_->body.postBodyWriteStream) {
            std::fclose(d_->body.postBodyWriteStream);
            d_->body.postBodyWriteStream = nullptr;
        }
        // The size must be that of the file really sent. startRequest prefers the compressed copy,
        // so Content-Length has to count that one when it exists.
        std::string measured = d_->body.postBodyFilePath;
        if (d_->body.shouldCompressRequestBody) {
            d_->body.compressedPostBodyFilePath = makeTemporaryFile();
            if (int result = compressDataFromFile(d_->body.postBodyFilePath, d_->body.compressedPostBodyFilePath);
                result != 0) {
                failWithError(requestError(NKFileManagementError, format("Compression of %s failed with code %d",
                                                                         d_->body.postBodyFilePath.c_str(), result)));
                return;
            }
            measured = d_->body.compressedPostBodyFilePath;
        }
        std::optional<std::uint64_t> size = FileManager::fileSize(measured);
        if (!size) {
            Error error = requestError(NKFileManagementError,
                                       format("Failed to get attributes for file at path '%s'", measured.c_str()));
            error.setUnderlyingError(posixError(errno));
            failWithError(error);
            return;
        }
        d_->body.postLength = *size;
    } else if (d_->body.shouldCompressRequestBody && d_->body.postBody && !d_->body.postBody->empty()) {
        std::optional<Data> compressed = compressData(*d_->body.postBody);
        if (!compressed) {
            failWithError(requestError(NKFileManagementError, "Compression of the request body failed"));
            return;
        }
        // The compressed bytes are kept beside the plain ones, which stay in postBody.
        // startRequest makes the same choice between the two, so the length taken here matches
        // what is sent.
        d_->body.compressedPostBody = std::make_shared<const Data>(std::move(*compressed));
        d_->body.postLength = d_->body.compressedPostBody->size();
    } else {
        d_->body.postLength = d_->body.postBody ? d_->body.postBody->size() : 0;
    }
    if (d_->body.postLength > 0) {
        // A body turns these three methods into POST, while others, such as PUT, stay as they are.
        // A DELETE with 12 bytes goes out as a POST with Content-Length 12; with an empty body it
        // remains a DELETE and gets no length header here.
        if (d_->description.requestMethod == "GET" || d_->description.requestMethod == "DELETE" ||
            d_->description.requestMethod == "HEAD")
            d_->description.requestMethod = "POST";
        addRequestHeader("Content-Length", std::to_string(d_->body.postLength.load()));
    }
    d_->body.haveBuiltPostBody = true;
}

// ---- Headers

void NKHTTPRequest::buildRequestHeaders() {
    // The headers are put together once for each request; the flag is set before any of the work,
    // so a second call adds nothing, not even the cookies from the storage a second time.
    if (d_->description.haveBuiltRequestHeaders) return;
    d_->description.haveBuiltRequestHeaders = true;
    // A request with a main request copies that one's headers and stops there: cookies, user
    // agent, encodings and range all come from the copy and are not worked out again.
    if (Ref<NKHTTPRequest> main = mainRequest()) {
        // A HEAD request has no body, whatever its main request sends.
        for (const auto& [name, value] : main->d_->description.requestHeaders.fields())
            if (!equalsIgnoringCase(name, "Content-Length")) addRequestHeader(name, value);
        return;
    }
    applyCookieHeader();
    if (!d_->description.requestHeaders.contains("User-Agent")) {
        // The default is empty when the bundle has no name, and then the header is left out
        // instead of being sent blank.
        if (std::string agent = defaultUserAgentString(); !agent.empty()) addRequestHeader("User-Agent", agent);
    }
    if (d_->response.allowCompressedResponse) addRequestHeader("Accept-Encoding", "gzip");
    if (d_->body.shouldCompressRequestBody) addRequestHeader("Content-Encoding", "gzip");
    // This has to run before the size is tested below. With 1000 bytes already on disk, which are
    // bytes 0 to 999, the header asks for "bytes=1000-".
    updatePartialDownloadSize();
    if (d_->response.partialDownloadSize > 0)
        addRequestHeader("Range",
                         format("bytes=%llu-", static_cast<unsigned long long>(d_->response.partialDownloadSize)));
}

void NKHTTPRequest::applyCookieHeader() {
    if (d_->description.useCookiePersistence) {
        // The count is taken before the stored cookies are appended, so it marks where the
        // caller's own end. With two from the caller and three from the storage it is 2, and the
        // stored ones sit at indexes 2 to 4.
        d_->description.callerCookieCount = d_->description.requestCookies.size();
        std::vector<HTTPCookie> stored = HTTPCookieStorage::shared().cookiesForURL(d_->description.url);
        d_->description.requestCookies.insert(d_->description.requestCookies.end(), stored.begin(), stored.end());
    }
    Ref<NKHTTPRequest> main = mainRequest();
    // A request with a main request sends the main one's cookies, even if its own list has been
    // filled above.
    const std::vector<HTTPCookie>& cookies =
        main ? main->d_->description.requestCookies : d_->description.requestCookies;
    if (cookies.empty()) return;
    std::string header;
    for (const HTTPCookie& cookie : cookies) {
        // The separator goes in front of every cookie but the first, giving for instance "a=1;
        // b=2".
        if (!header.empty()) header += "; ";
        header += cookie.name() + "=" + cookie.value();
    }
    addRequestHeader("Cookie", std::move(header));
}

// Puts credentials on the message before the server has asked for them. The caller's own name and
// password come first, then those remembered for the session; the proxy's header is decided
// separately. The message must exist already, since the headers are written straight into it.
void NKHTTPRequest::applyAuthorizationHeader() {
    RequestCredentials& c = d_->credentials;
    if (!c.shouldPresentCredentialsBeforeChallenge || !d_->description.message) return;
    HTTPMessage& message = *d_->description.message;
    auto sendFrom = [&](const NKSessionCredentials& entry, const char* field) {
        const std::string& user = entry.credentials[NKCredentialUsernameKey].stringValue();
        const std::string& password = entry.credentials[NKCredentialPasswordKey].stringValue();
        // A remembered authentication gets the first try, as it can answer in its own scheme.
        // Basic is used only when there is none or when it reports that it could not apply itself.
        if (entry.authentication && entry.authentication->apply(message, user, password)) return;
        std::string pair = user + ":" + password;
        message.setHeader(field, "Basic " + base64forData(Data(pair.begin(), pair.end())));
    };
    // The caller's pair is sent early only where Basic fits: no domain is given, and either no
    // authentication is known yet or the scheme is Basic. In the remaining cases the session's
    // credentials are looked up, if those are in use.
    if (!c.username.empty() && !c.password.empty() && c.domain.empty() &&
        (!c.requestAuthentication || c.authenticationScheme == "Basic")) {
        addBasicAuthenticationHeader(c.username, c.password);
        // addBasicAuthenticationHeader changes only the request's header list. The message has
        // been made by now, so the value must be copied into it or it would not be sent.
        message.setHeader("Authorization", *d_->description.requestHeaders.value("Authorization"));
    } else if (c.useSessionPersistence) {
        if (std::optional<NKSessionCredentials> entry = findSessionAuthenticationCredentials())
            sendFrom(*entry, "Authorization");
    }
    // This does not depend on the branch above, so one message can carry credentials for the
    // server and for the proxy.
    if (c.useSessionPersistence && !c.proxyHost.empty())
        if (std::optional<NKSessionCredentials> entry = findSessionProxyAuthenticationCredentials())
            sendFrom(*entry, "Proxy-Authorization");
}

void NKHTTPRequest::addBasicAuthenticationHeader(const std::string& username, const std::string& password) {
    std::string pair = username + ":" + password;
    addRequestHeader("Authorization", "Basic " + base64forData(Data(pair.begin(), pair.end())));
}

// Finds how much of an earlier download can be continued. That takes permission to resume, a
// destination, and a temporary file that exists; if one of these is lacking, the size is left as
// it was.
void NKHTTPRequest::updatePartialDownloadSize() {
    if (!d_->response.allowResumeForFileDownloads || d_->response.downloadDestinationPath.empty() ||
        d_->response.temporaryFileDownloadPath.empty() ||
        !FileManager::fileExists(d_->response.temporaryFileDownloadPath))
        return;
    if (std::optional<std::uint64_t> size = FileManager::fileSize(d_->response.temporaryFileDownloadPath)) {
        d_->response.partialDownloadSize = *size;
        return;
    }
    Error error = requestError(NKFileManagementError, format("Failed to get attributes for file at path '%s'",
                                                             d_->response.temporaryFileDownloadPath.c_str()));
    error.setUnderlyingError(posixError(errno));
    failWithError(error);
}

// ---- Opening

namespace {

// The choices of the script at `script` for url: none when it cannot be
// fetched, nullopt when it fails. Of a secure address the script learns only
// the scheme and host, as browsers tell it: path and query may hold a token.
std::optional<std::vector<ProxyAutoConfiguration::Choice>> proxiesForURL(const URL& url, const URL& script) {
    std::optional<std::string> text = ProxyAutoConfiguration::fetchScript(script);
    if (!text) return std::vector<ProxyAutoConfiguration::Choice>{};
    if (url.isSecure()) {
        // Scheme, host and an explicit port are all that is kept. For a secure address on port
        // 8443 with the path "/a?b=1", the script sees the host, ":8443" and a bare "/".
        std::string origin = url.scheme() + "://" + url.host();
        if (url.port()) origin += ":" + std::to_string(*url.port());
        if (std::optional<URL> stripped = URL::parse(origin + "/")) return ProxyAutoConfiguration::proxiesForURL(*text, *stripped);
    }
    return ProxyAutoConfiguration::proxiesForURL(*text, url);
}

} // namespace

// Tells startRequest whether to give up for now. True means that a script is being run and that
// startRequest will be called again with its answer; false means that the start can go on, with an
// answer stored if a script is needed.
bool NKHTTPRequest::awaitingProxyScript() {
    RequestCredentials& c = d_->credentials;
    if (c.PACurl.isEmpty() || !c.proxyHost.empty() || c.proxyPort != 0) return false;
    // An answer counts only for the address it was worked out for. If the url has changed and no
    // proxy is set, the script is run again.
    if (c.proxyScriptAnswer && c.proxyScriptURL == d_->description.url) return false;
    // A start that comes while the script is running adds no second thread; the one under way will
    // resume the request.
    if (c.proxyScriptPending) return true;
    // Fetching and running the script can take seconds; the loop of this
    // thread carries other requests meanwhile, so it waits elsewhere and
    // the start resumes here with the answer.
    c.proxyScriptPending = true;
    // The loop is chosen here, on the calling thread. Inside the new thread, RunLoop::current()
    // would mean that thread's own loop.
    RunLoop* loop = d_->run.requestRunLoop ? d_->run.requestRunLoop : &RunLoop::current();
    // The thread gets copies of the url, the script address and the mode, and only a weak
    // reference to the request. It reads none of the request's state without the lock and does not
    // keep the request alive while the script is fetched.
    std::thread([weak = weakSelf<NKHTTPRequest>(), loop, mode = d_->description.runLoopMode,
                 url = d_->description.url, script = c.PACurl] {
        auto answer = proxiesForURL(url, script);
        loop->perform([weak, url, answer = std::move(answer)]() mutable {
            Ref<NKHTTPRequest> request = weak.lock();
            if (!request) return;
            std::lock_guard lock(request->d_->run.lock);
            RequestCredentials& credentials = request->d_->credentials;
            // The mark, the answer and its url must all be in place before startRequest is called,
            // because awaitingProxyScript reads them again at once and would otherwise stop the
            // start a second time.
            credentials.proxyScriptPending = false;
            credentials.proxyScriptAnswer = std::move(answer);
            credentials.proxyScriptURL = std::move(url);
            try {
                // This call comes from the run loop and not from the code that first started the
                // request, so an exception is caught here and turned into a failure of the
                // request.
                request->startRequest();
            } catch (const std::exception& e) {
                request->failWithException(typeid(e).name(), e.what());
            }
        }, mode);
    }).detach();
    return true;
}

// Makes one attempt at the exchange: clears what the last attempt left, builds the stream with its
// body, TLS and proxy, takes a place in the connection pool, opens the stream and starts the
// status timer. It can run several times for one request, so everything that belongs to a single
// attempt must be reset here.
void NKHTTPRequest::startRequest() {
    // The script's answer also leads back here, so this stops a request that was cancelled while
    // the script was running.
    if (isCancelled()) return;
    if (awaitingProxyScript()) return;
    requestStarted();
    // Set by the first attempt only; later attempts keep that time.
    if (!d_->connection.firstAttemptTime) d_->connection.firstAttemptTime = Clock::now();

    d_->response.downloadComplete = false;
    d_->run.complete = false;
    d_->progress.totalBytesRead = 0;
    d_->progress.lastBytesRead = 0;
    // Once a redirect has been followed, url holds the new address, and the first one must not be
    // overwritten.
    if (d_->connection.redirectCount == 0) d_->description.originalURL = d_->description.url;
    // The progress already reported for the last attempt is taken back while the count of sent
    // bytes is still there to test; the next line clears it.
    if (d_->progress.lastBytesSent > 0) removeUploadProgressSoFar();
    d_->progress.lastBytesSent = 0;
    d_->response.contentLength = 0;
    // What the last reply said of its connection is no promise for this
    // exchange: until this one's head says so, cutting it closes the connection.
    d_->connection.connectionCanBeReused = false;
    d_->response.responseHeaders.reset();
    d_->response.inflatedResponseData.reset();
    d_->response.inflationFailed = false;
    // The memory buffer exists only when no download path is set. cancelLoad relies on this: a
    // buffer means a reply in memory, and its absence means there may be a temporary file to deal
    // with.
    if (d_->response.downloadDestinationPath.empty()) d_->response.rawResponseData = Data();
    d_->connection.readStreamIsScheduled = false;

    // The stream, with the body from disk, from memory or none.
    if (d_->body.shouldStreamPostDataFromDisk && !d_->body.postBodyFilePath.empty()) {
        const std::string& path =
            !d_->body.compressedPostBodyFilePath.empty() && FileManager::fileExists(d_->body.compressedPostBodyFilePath)
                ? d_->body.compressedPostBodyFilePath
                : d_->body.postBodyFilePath;
        if (!FileManager::fileExists(path)) {
            // Sending nothing in its place would be a lie to the server.
            failWithError(requestError(NKInternalErrorWhileBuildingRequestType,
                                       format("No file exists at %s", path.c_str())));
            return;
        }
        d_->connection.readStream =
            make<HTTPStream>(*d_->description.message, NKInputStream::inputStreamWithFileAtPath(path, self<NKHTTPRequest>()));
    } else if (d_->body.postBody && !d_->body.postBody->empty()) {
        // The bytes are shared through the pointer, so choosing a body does not copy it at this
        // point.
        std::shared_ptr<const Data> body = d_->body.shouldCompressRequestBody && d_->body.compressedPostBody
                                               ? d_->body.compressedPostBody
                                               : d_->body.postBody;
        d_->connection.readStream = make<HTTPStream>(
            *d_->description.message, NKInputStream::inputStreamWithData(std::move(body), self<NKHTTPRequest>()));
    } else {
        d_->connection.readStream = make<HTTPStream>(*d_->description.message);
    }
    // At least one send is allowed, even if sendsLeft() gives zero or less.
    d_->connection.readStream->setMaxSends(std::max(1, d_->connection.sendsLeft()));

    if (d_->description.url.isSecure()) {
        HTTPStream::TLSSettings tls;
        tls.validatesCertificateChain = d_->credentials.validatesSecureCertificate;
        if (d_->credentials.clientCertificateIdentity) {
            tls.clientCertificateFile = d_->credentials.clientCertificateIdentity->certificateFile;
            tls.clientKeyFile = d_->credentials.clientCertificateIdentity->privateKeyFile;
        }
        d_->connection.readStream->setTLSSettings(std::move(tls));
    }

    // The proxy the request's auto-configuration script picks, else the
    // system's, unless the caller named one.
    RequestCredentials& credentials = d_->credentials;
    // This is the same test that awaitingProxyScript makes. Getting here with a script address
    // therefore means that an answer for this url has been stored, and the optional may be
    // dereferenced below.
    if (credentials.proxyHost.empty() && credentials.proxyPort == 0) {
        std::optional<HTTPStream::Proxy> proxy;
        if (credentials.PACurl.isEmpty()) {
            proxy = ProxySettings::systemProxyForURL(d_->description.url);
        } else {
            // A script that cannot be fetched means a direct connection; one
            // that fails must not quietly send around the proxy it names.
            std::optional<std::vector<ProxyAutoConfiguration::Choice>> choices = *credentials.proxyScriptAnswer;
            if (!choices) {
                // The stream has no client, schedule or pool record yet, so dropping the reference
                // is enough and destroyReadStream is not needed.
                d_->connection.readStream.reset();
                failWithError(requestError(NKInternalErrorWhileBuildingRequestType,
                                           "Unable to obtain information on proxy servers needed for request"));
                return;
            }
            // Only the first choice is used. An empty list leaves proxy unset, and the connection
            // is then direct.
            if (!choices->empty()) proxy = choices->front();
        }
        if (proxy) {
            // The result is stored as if the caller had named it, so proxy authentication finds a
            // host and a later attempt skips the lookup. The full setting is kept in systemProxy,
            // because proxyType only tells HTTP from SOCKS.
            credentials.proxyHost = proxy->host;
            credentials.proxyPort = proxy->port;
            credentials.proxyType = proxy->type == HTTPStream::Proxy::Type::HTTP ? NKProxyTypeHTTP : NKProxyTypeSOCKS;
            credentials.systemProxy = std::move(proxy);
        }
    }
    if (!credentials.proxyHost.empty() && credentials.proxyPort != 0) {
        if (credentials.proxyType.empty()) credentials.proxyType = NKProxyTypeHTTP;
        HTTPStream::Proxy proxy;
        proxy.host = credentials.proxyHost;
        proxy.port = credentials.proxyPort;
        proxy.type = credentials.proxyType == NKProxyTypeSOCKS ? HTTPStream::Proxy::Type::SOCKS5
                                                               : HTTPStream::Proxy::Type::HTTP;
        // A SOCKS proxy from the settings is spoken to in the version they name.
        const std::optional<HTTPStream::Proxy>& system = credentials.systemProxy;
        // The stored type has lost the SOCKS version, and the line above makes every SOCKS proxy
        // version 5. If host, port and kind still match the setting, its exact type is put back; a
        // proxy the caller has named instead does not match and keeps version 5.
        if (system && system->host == proxy.host && system->port == proxy.port &&
            (system->type == HTTPStream::Proxy::Type::HTTP) == (proxy.type == HTTPStream::Proxy::Type::HTTP))
            proxy.type = system->type;
        d_->connection.readStream->setProxy(proxy);
    }

    // The transport closes the connection after the exchange unless the
    // reply's head leaves it fit for another one.
    if (d_->connection.shouldAttemptPersistentConnection)
        d_->connection.readStream->setReusePolicy([](const HTTPMessage& head) { return replyAllowsReuse(head); });

    // The record's previous stream is handed over here and held until the new one has been opened.
    Ref<HTTPStream> oldStream = selectConnection(*d_->connection.readStream);

    if (!d_->connection.readStreamIsScheduled) scheduleReadStream();

    Weak<NKHTTPRequest> weak = weakSelf<NKHTTPRequest>();
    // The request owns the stream and the stream owns this callback. A strong reference in it
    // would close a circle and keep both alive.
    d_->connection.readStream->setClient([weak](HTTPStream::Event event) {
        if (Ref<NKHTTPRequest> request = weak.lock()) request->handleNetworkEvent(static_cast<int>(event));
    });
    bool opened = d_->connection.readStream->open();
    oldStream.reset();
    // A stream waits while the bandwidth account has used this window up;
    // the status tick lets it go on.
    if (opened && bandwidthWakeUpIsAhead()) unscheduleReadStream();
    if (!opened) {
        // The error belongs to the stream, so it must be read before destroyReadStream lets the
        // stream go. With reuse switched off first, the stream is also closed.
        std::optional<Error> cause = d_->connection.readStream->error();
        d_->connection.connectionCanBeReused = false;
        destroyReadStream();
        Error error = requestError(NKInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection");
        if (cause) error.setUnderlyingError(*cause);
        failWithError(error);
        return;
    }

    // A HEAD twin leaves the progress indicators alone.
    if (!isHEADTwin()) {
        if (d_->progress.shouldResetUploadProgress) {
            // With accurate progress the upload counts its body bytes; without it the whole
            // request counts as one unit. A body of 5000 bytes adds 5000 or 1.
            incrementUploadSizeBy(
                d_->progress.showAccurateProgress ? static_cast<std::int64_t>(d_->body.postLength.load()) : 1);
            updateProgressIndicator(d_->progress.uploadProgressDelegate, 0, 1);
        }
        // A resumed download does not start from nothing, so its indicator is not set back to
        // zero.
        if (d_->progress.shouldResetDownloadProgress && d_->response.partialDownloadSize == 0)
            updateProgressIndicator(d_->progress.downloadProgressDelegate, 0, 1);
    }

    // Idle time is measured from here, not from an earlier attempt.
    d_->connection.lastActivityTime = NKIdleClock::now();
    Weak<NKHTTPRequest> weakForTimer = weakSelf<NKHTTPRequest>();
    // updateStatus runs four times a second. The loop holds the timer, so the callback keeps only
    // a weak reference and does nothing once the request is gone.
    auto timer = make<Timer>(0.25, true, [weakForTimer](Timer&) {
        if (Ref<NKHTTPRequest> request = weakForTimer.lock()) request->updateStatus();
    });
    RunLoop::current().addTimer(timer, d_->description.runLoopMode);
    setStatusTimer(timer);
}

// Ties the stream to a pool record and returns the stream that the record held before, or null.
// The record is the one this request already has, else an idle one for the same scheme, host and
// port, else a new one. expirePersistentConnections locks the pool again on this thread, so the
// lock has to be recursive.
Ref<HTTPStream> NKHTTPRequest::selectConnection(HTTPStream& stream) {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    expirePersistentConnections();
    // Zero means that the request has no number yet. It is given one the first time and keeps it
    // through later attempts.
    if (d_->description.requestID == 0) d_->description.requestID = ++pool.lastRequestID;

    if (d_->description.url.host().empty() || d_->description.url.scheme().empty()) {
        d_->connection.connectionInfo.reset();
        d_->connection.shouldAttemptPersistentConnection = false;
    }
    if (!d_->connection.shouldAttemptPersistentConnection) {
        // Without persistence the stream neither takes over an open connection nor leaves one
        // behind, and no record is made for it.
        stream.setShouldForceNewConnection(true);
        stream.setShouldForbidReuse(true);
        return nullptr;
    }

    // An address without a port is filed under 0, not under its scheme's default. One that spells
    // out port 443 and one that omits it therefore do not share a connection.
    int port = d_->description.url.port().value_or(0);
    auto matches = [&](const ConnectionRecord& r) {
        return r.host == d_->description.url.host() && r.scheme == d_->description.url.scheme() && r.port == port;
    };
    if (d_->connection.connectionInfo) {
        bool expired = d_->connection.connectionInfo->expires && *d_->connection.connectionInfo->expires < Clock::now();
        // An expired record must leave the pool before the pointer is reset, or the search below
        // could pick it again. One that merely no longer matches, for example after a redirect to
        // another host, stays in the pool.
        if (expired) std::erase(pool.records, d_->connection.connectionInfo);
        if (expired || !matches(*d_->connection.connectionInfo)) d_->connection.connectionInfo.reset();
    }
    if (!d_->connection.connectionInfo) {
        // The search runs from the newest record to the oldest and passes over those that carry a
        // request number, as these are in use.
        for (auto it = pool.records.rbegin(); it != pool.records.rend(); ++it) {
            if (!(*it)->request && matches(**it)) {
                d_->connection.connectionInfo = *it;
                break;
            }
        }
    }
    Ref<HTTPStream> oldStream;
    bool fresh = false;
    if (d_->connection.connectionInfo) {
        // The old stream must be moved out before the new one is stored in the record below;
        // otherwise that assignment would drop it.
        oldStream = std::move(d_->connection.connectionInfo->stream);
        // The wish for a new connection is good for one attempt: it is read and then cleared.
        fresh = d_->connection.connectionInfo->needsNewConnection;
        d_->connection.connectionInfo->needsNewConnection = false;
    } else {
        d_->connection.connectionInfo = std::make_shared<ConnectionRecord>();
        d_->connection.connectionInfo->id = ++pool.lastConnectionID;
        d_->connection.connectionInfo->host = d_->description.url.host();
        d_->connection.connectionInfo->port = port;
        d_->connection.connectionInfo->scheme = d_->description.url.scheme();
        pool.records.push_back(d_->connection.connectionInfo);
        fresh = true;
    }
    // The number marks the record as taken. While it is set, other requests pass over the record
    // and it is not expired.
    d_->connection.connectionInfo->request = d_->description.requestID;
    d_->connection.connectionInfo->stream = d_->connection.readStream;
    stream.setMaxIdleSeconds(d_->connection.persistentConnectionTimeoutSeconds);
    // A new record is a new connection; an existing one runs on whatever
    // connection it left open.
    stream.setShouldForceNewConnection(fresh);
    return oldStream;
}

std::optional<std::uint64_t> NKHTTPRequest::connectionID() const {
    std::lock_guard lock(globals().pool.lock);
    if (!d_->connection.connectionInfo) return std::nullopt;
    return d_->connection.connectionInfo->id;
}

// Drops the records that nobody is using and whose time has passed. A record in use or without an
// expiry time stays. It takes the lock itself, so it can be called with or without the lock held.
void NKHTTPRequest::expirePersistentConnections() {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    Clock::time_point now = Clock::now();
    std::erase_if(pool.records, [&](const std::shared_ptr<ConnectionRecord>& r) {
        return !r->request && r->expires && *r->expires <= now;
    });
}

// ---- Scheduling

namespace {

// Under the pool's lock, so that the shows and hides reach the main thread
// in the order the pool decided them. Answers whether a handler heard it.
bool tellIndicator(bool visible) {
    // The handler is copied under the settings lock and called later without it. One that is
    // replaced in the meantime is still valid for the call already queued.
    std::function<void(bool)> handler;
    {
        std::lock_guard settings(globals().settingsLock);
        handler = globals().activityIndicatorHandler;
    }
    if (!handler) return false;
    performOnMainThread([handler = std::move(handler), visible] { handler(visible); });
    return true;
}

} // namespace

// Counts the scheduled streams of all requests and shows or hides the activity indicator to match.
// The count is kept even while the indicator is switched off, so it is right when updates are
// switched on.
void NKHTTPRequest::streamScheduledCountChanged(int delta) {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    pool.scheduledStreams += delta;
    if (!pool.updateActivityIndicator) return;
    if (delta > 0) {
        if (pool.pendingHide) {
            pool.pendingHide->invalidate();
            pool.pendingHide.reset();
        }
        // A stream that starts within the hide delay finds the indicator
        // still shown: it was said once, and is not said again.
        if (!pool.indicatorShown) pool.indicatorShown = tellIndicator(true);
    } else if (pool.scheduledStreams == 0 && pool.indicatorShown && !pool.pendingHide) {
        // Hiding waits half a second to avoid flicker between requests. If the last stream stops
        // at 0 and another starts at 0.3 seconds, the timer is cancelled and the indicator stays;
        // one starting at 0.6 seconds has it shown again.
        pool.pendingHide = make<Timer>(0.5, false, [](Timer& timer) {
            ConnectionPool& p = globals().pool;
            if (p.hideFiring) p.hideFiring();
            std::lock_guard inner(p.lock);
            // One cancelled while it was firing has given way to a newer one.
            if (p.pendingHide.get() != &timer) return;
            p.pendingHide.reset();
            // The state is checked again under the lock, since a stream may have been scheduled
            // between the firing of the timer and this point.
            if (p.scheduledStreams != 0 || !p.indicatorShown) return;
            tellIndicator(false);
            p.indicatorShown = false;
        });
        // On the main loop: the thread of the last stream may end before
        // its own loop would ever fire the timer.
        RunLoop::main().addTimer(pool.pendingHide, CommonModes);
    }
}

// The flag keeps the pool's count balanced: only a change from unscheduled to scheduled adds one,
// and unscheduleReadStream or destroyReadStream takes it off once.
void NKHTTPRequest::scheduleReadStream() {
    if (!d_->connection.readStream || d_->connection.readStreamIsScheduled) return;
    streamScheduledCountChanged(+1);
    // A stream that was paused starts its idle time afresh, so the pause does not count as silence
    // from the server.
    d_->connection.lastActivityTime = NKIdleClock::now();
    d_->connection.readStream->schedule(RunLoop::current(), d_->description.runLoopMode);
    d_->connection.readStreamIsScheduled = true;
}

// Pauses the stream without closing it, so that scheduleReadStream can let it go on later.
void NKHTTPRequest::unscheduleReadStream() {
    if (!d_->connection.readStream || !d_->connection.readStreamIsScheduled) return;
    streamScheduledCountChanged(-1);
    d_->connection.readStream->unschedule();
    d_->connection.readStreamIsScheduled = false;
}

void NKHTTPRequest::destroyReadStream() {
    if (!d_->connection.readStream) return;
    // The client goes first, so that nothing done to the stream below can call back into the
    // request.
    d_->connection.readStream->setClient(nullptr);
    // The count is lowered here directly, because a stream with a reusable connection is released
    // without being unscheduled.
    if (d_->connection.readStreamIsScheduled) streamScheduledCountChanged(-1);
    d_->connection.readStreamIsScheduled = false;
    // A finished exchange leaves its connection open in the transport for
    // the next request on the record; one cut short closes it.
    if (!d_->connection.connectionCanBeReused) {
        d_->connection.readStream->unschedule();
        d_->connection.readStream->close();
    }
    // Only the request's own reference ends here. A pool record may still hold the stream until
    // selectConnection replaces it.
    d_->connection.readStream.reset();
}

// ---- Stopping and cleaning up

void NKHTTPRequest::cancelLoad(bool keepPostDataFile) {
    // The stream is taken down first, so no event can arrive while the reply's data is being
    // dropped.
    destroyReadStream();
    if (d_->response.rawResponseData) {
        d_->response.rawResponseData.reset();
    } else if (!d_->response.temporaryFileDownloadPath.empty()) {
        if (d_->response.fileDownloadOutputStream) {
            // Closing the file also writes out its buffered bytes, which a later resume counts on.
            std::fclose(d_->response.fileDownloadOutputStream);
            d_->response.fileDownloadOutputStream = nullptr;
        }
        // If resuming is allowed, the partial file stays on disk, and updatePartialDownloadSize
        // measures it to ask only for the rest.
        if (!d_->response.allowResumeForFileDownloads) removeTemporaryDownloadFile();
    }
    // While authentication is still needed, the body files stay, because the same body has to be
    // sent again with the credentials.
    if (!keepPostDataFile && d_->credentials.authenticationNeeded == 0) removeOwnPostBodyFiles();
    d_->response.responseHeaders.reset();
}

void NKHTTPRequest::removeTemporaryDownloadFile() {
    if (d_->response.temporaryFileDownloadPath.empty()) return;
    // The path is taken out of the request before the file is deleted. Should failWithError lead
    // back here, the path is already empty and the call returns at once. The explicit clear() is
    // needed because a moved-from string has no guaranteed content.
    std::string path = std::move(d_->response.temporaryFileDownloadPath);
    d_->response.temporaryFileDownloadPath.clear();
    if (FileManager::fileExists(path) && ::unlink(path.c_str()) != 0) {
        Error error = requestError(NKFileManagementError, format("Failed to delete file at path '%s'", path.c_str()));
        error.setUnderlyingError(posixError(errno));
        failWithError(error);
    }
}

void NKHTTPRequest::removeOwnPostBodyFiles() {
    RequestBody& body = d_->body;
    // If the body file is the request's own, it goes together with its compressed copy. If the
    // caller supplied it, it is left alone.
    if (body.didCreateTemporaryPostDataFile) {
        removePostDataFile();
        body.didCreateTemporaryPostDataFile = false;
    } else if (!body.compressedPostBodyFilePath.empty()) {
        // The compressed copy of the caller's file is always the request's own.
        ::unlink(body.compressedPostBodyFilePath.c_str());
        body.compressedPostBodyFilePath.clear();
    }
}

void NKHTTPRequest::removePostDataFile() {
    // Both paths are handled in turn, and a failure with the first does not keep the second from
    // being removed. A file that is already gone is no error.
    for (std::string* path : {&d_->body.postBodyFilePath, &d_->body.compressedPostBodyFilePath}) {
        if (path->empty()) continue;
        std::string file = std::move(*path);
        path->clear();
        if (FileManager::fileExists(file) && ::unlink(file.c_str()) != 0) {
            Error error =
                requestError(NKFileManagementError, format("Failed to delete file at path '%s'", file.c_str()));
            error.setUnderlyingError(posixError(errno));
            failWithError(error);
        }
    }
}

// ---- User agent

namespace {

std::string userAgentFor(const Value& info) {
    // The display name is preferred to the plain bundle name. With neither there is no agent at
    // all, and the empty string tells buildRequestHeaders to send no header.
    std::string name = info["CFBundleDisplayName"].stringValue();
    if (name.empty()) name = info["CFBundleName"].stringValue();
    if (name.empty()) return {};
    std::string shortVersion = info["CFBundleShortVersionString"].stringValue();
    std::string bundleVersion = info["CFBundleVersion"].stringValue();
    std::string version;
    if (!shortVersion.empty() && !bundleVersion.empty()) {
        // Equal versions are given once: "2.1" and "2.1" make "2.1", while "2.1" and "345" make
        // "2.1 rv:345".
        version = shortVersion == bundleVersion ? shortVersion : shortVersion + " rv:" + bundleVersion;
    } else {
        version = shortVersion.empty() ? bundleVersion : shortVersion;
    }
    const Device& device = Device::current();
    return format("%s %s (%s; %s %s; %s)", name.c_str(), version.c_str(), device.model().c_str(),
                  device.systemName().c_str(), device.systemVersion().c_str(), Locale::currentIdentifier().c_str());
}

} // namespace

// Replaces the remembered agent for requests whose headers are still to be built; those already
// built keep theirs. The string is made before the lock is taken, so the lock covers only the
// assignment.
void NKHTTPRequest::setBundleInformation(Value info) {
    std::string agent = userAgentFor(info);
    std::lock_guard lock(globals().settingsLock);
    globals().userAgent = std::move(agent);
}

std::string NKHTTPRequest::defaultUserAgentString() {
    // Nothing it is made of changes while the process runs, unless the
    // bundle information is replaced: it is made once.
    std::lock_guard lock(globals().settingsLock);
    // Unset and empty differ here: an empty agent is remembered too, so a bundle without a name is
    // not looked up for every request.
    if (!globals().userAgent) globals().userAgent = userAgentFor(Bundle::main().infoDictionary());
    return *globals().userAgent;
}

} // namespace zd
