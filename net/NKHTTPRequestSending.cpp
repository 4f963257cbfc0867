// Turning a configured request into bytes on a connection: the body, the
// headers, the stream with its TLS and proxy settings, the pool of
// persistent connections, and stopping and cleaning up.
#include "net/NKHTTPRequest.h"

#include "net/detail/Files.h"
#include "net/detail/RequestGlobals.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPStream.h"
#include "platform/net/ProxySettings.h"


namespace zd {

using namespace detail;

// ---- Body

void NKHTTPRequest::addRequestHeader(std::string_view name, std::string value) {
    requestHeaders_.set(name, std::move(value));
}

void NKHTTPRequest::setupPostBody() {
    if (!shouldStreamPostDataFromDisk_) {
        if (!postBody_) postBody_ = std::make_shared<Data>();
        return;
    }
    if (postBodyFilePath_.empty()) {
        postBodyFilePath_ = makeTemporaryFile();
        didCreateTemporaryPostDataFile_ = true;
    }
    if (!postBodyWriteStream_) postBodyWriteStream_ = std::fopen(postBodyFilePath_.c_str(), "wb");
}

void NKHTTPRequest::appendPostData(const Data& data) { appendPostData(data.data(), data.size()); }

void NKHTTPRequest::appendPostData(const void* bytes, size_t length) {
    setupPostBody();
    if (length == 0) return;
    if (shouldStreamPostDataFromDisk_) {
        if (!postBodyWriteStream_ || std::fwrite(bytes, 1, length, postBodyWriteStream_) != length)
            failWithError(requestError(NKFileManagementError,
                                       format("Failed to write to file at path '%s'", postBodyFilePath_.c_str())));
        return;
    }
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    postBody_->insert(postBody_->end(), begin, begin + length);
}

void NKHTTPRequest::appendPostDataFromFile(const std::string& path) {
    setupPostBody();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::vector<std::uint8_t> chunk(262144);
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), file)) appendPostData(chunk.data(), n);
    std::fclose(file);
}

void NKHTTPRequest::buildPostBody() {
    if (haveBuiltPostBody_) return;
    if (!postBodyFilePath_.empty()) {
        if (postBodyWriteStream_) {
            std::fclose(postBodyWriteStream_);
            postBodyWriteStream_ = nullptr;
        }
        std::string measured = postBodyFilePath_;
        if (shouldCompressRequestBody_) {
            compressedPostBodyFilePath_ = makeTemporaryFile();
            if (int result = compressDataFromFile(postBodyFilePath_, compressedPostBodyFilePath_); result != 0) {
                failWithError(requestError(NKFileManagementError, format("Compression of %s failed with code %d",
                                                                         postBodyFilePath_.c_str(), result)));
                return;
            }
            measured = compressedPostBodyFilePath_;
        }
        std::optional<std::uint64_t> size = FileManager::fileSize(measured);
        if (!size) {
            Error error = requestError(NKFileManagementError,
                                       format("Failed to get attributes for file at path '%s'", measured.c_str()));
            error.setUnderlyingError(posixError(errno));
            failWithError(error);
            return;
        }
        postLength_ = *size;
    } else if (shouldCompressRequestBody_ && postBody_ && !postBody_->empty()) {
        std::optional<Data> compressed = compressData(*postBody_);
        if (!compressed) {
            failWithError(requestError(NKFileManagementError, "Compression of the request body failed"));
            return;
        }
        compressedPostBody_ = std::make_shared<const Data>(std::move(*compressed));
        postLength_ = compressedPostBody_->size();
    } else {
        postLength_ = postBody_ ? postBody_->size() : 0;
    }
    if (postLength_ > 0) {
        if (requestMethod_ == "GET" || requestMethod_ == "DELETE" || requestMethod_ == "HEAD") requestMethod_ = "POST";
        addRequestHeader("Content-Length", std::to_string(postLength_.load()));
    }
    haveBuiltPostBody_ = true;
}

// ---- Headers

void NKHTTPRequest::buildRequestHeaders() {
    if (haveBuiltRequestHeaders_) return;
    haveBuiltRequestHeaders_ = true;
    if (Ref<NKHTTPRequest> main = mainRequest()) {
        for (const auto& [name, value] : main->requestHeaders_.fields()) addRequestHeader(name, value);
        return;
    }
    applyCookieHeader();
    if (!requestHeaders_.contains("User-Agent")) {
        if (std::string agent = defaultUserAgentString(); !agent.empty()) addRequestHeader("User-Agent", agent);
    }
    if (allowCompressedResponse_) addRequestHeader("Accept-Encoding", "gzip");
    if (shouldCompressRequestBody_) addRequestHeader("Content-Encoding", "gzip");
    updatePartialDownloadSize();
    if (partialDownloadSize_ > 0)
        addRequestHeader("Range", format("bytes=%llu-", static_cast<unsigned long long>(partialDownloadSize_)));
}

void NKHTTPRequest::applyCookieHeader() {
    if (useCookiePersistence_) {
        callerCookieCount_ = requestCookies_.size();
        std::vector<HTTPCookie> stored = HTTPCookieStorage::shared().cookiesForURL(url_);
        requestCookies_.insert(requestCookies_.end(), stored.begin(), stored.end());
    }
    Ref<NKHTTPRequest> main = mainRequest();
    const std::vector<HTTPCookie>& cookies = main ? main->requestCookies_ : requestCookies_;
    if (cookies.empty()) return;
    std::string header;
    for (const HTTPCookie& cookie : cookies) {
        if (!header.empty()) header += "; ";
        header += cookie.name() + "=" + cookie.value();
    }
    addRequestHeader("Cookie", std::move(header));
}

void NKHTTPRequest::applyAuthorizationHeader() {
    if (!shouldPresentCredentialsBeforeChallenge_) return;
    // Credentials remembered from earlier challenges join here.
    if (!username_.empty() && !password_.empty() && domain_.empty())
        addBasicAuthenticationHeader(username_, password_);
}

void NKHTTPRequest::addBasicAuthenticationHeader(const std::string& username, const std::string& password) {
    std::string pair = username + ":" + password;
    addRequestHeader("Authorization", "Basic " + base64forData(Data(pair.begin(), pair.end())));
}

void NKHTTPRequest::updatePartialDownloadSize() {
    if (!allowResumeForFileDownloads_ || downloadDestinationPath_.empty() || temporaryFileDownloadPath_.empty() ||
        !FileManager::fileExists(temporaryFileDownloadPath_))
        return;
    if (std::optional<std::uint64_t> size = FileManager::fileSize(temporaryFileDownloadPath_)) {
        partialDownloadSize_ = *size;
        return;
    }
    Error error = requestError(NKFileManagementError, format("Failed to get attributes for file at path '%s'",
                                                             temporaryFileDownloadPath_.c_str()));
    error.setUnderlyingError(posixError(errno));
    failWithError(error);
}

// ---- Opening

void NKHTTPRequest::startRequest() {
    if (isCancelled()) return;
    requestStarted();

    downloadComplete_ = false;
    complete_ = false;
    totalBytesRead_ = 0;
    lastBytesRead_ = 0;
    if (redirectCount_ == 0) originalURL_ = url_;
    if (lastBytesSent_ > 0) removeUploadProgressSoFar();
    lastBytesSent_ = 0;
    contentLength_ = 0;
    // What the last reply said of its connection is no promise for this
    // exchange: until this one's head says so, cutting it closes the connection.
    connectionCanBeReused_ = false;
    responseHeaders_.reset();
    inflatedResponseData_.reset();
    if (downloadDestinationPath_.empty()) rawResponseData_ = Data();
    readStreamIsScheduled_ = false;

    // The stream, with the body from disk, from memory or none.
    if (shouldStreamPostDataFromDisk_ && !postBodyFilePath_.empty()) {
        const std::string& path = !compressedPostBodyFilePath_.empty() && FileManager::fileExists(compressedPostBodyFilePath_)
                                      ? compressedPostBodyFilePath_
                                      : postBodyFilePath_;
        if (!FileManager::fileExists(path)) {
            // Sending nothing in its place would be a lie to the server.
            failWithError(requestError(NKInternalErrorWhileBuildingRequestType,
                                       format("No file exists at %s", path.c_str())));
            return;
        }
        readStream_ = make<HTTPStream>(*request_, path);
    } else if (postBody_ && !postBody_->empty()) {
        std::shared_ptr<const Data> body = shouldCompressRequestBody_ && compressedPostBody_ ? compressedPostBody_
                                                                                                : postBody_;
        readStream_ = make<HTTPStream>(*request_, std::move(body));
    } else {
        readStream_ = make<HTTPStream>(*request_);
    }

    if (url_.isSecure()) {
        HTTPStream::TLSSettings tls;
        tls.validatesCertificateChain = validatesSecureCertificate_;
        if (clientCertificateIdentity_) {
            tls.clientCertificateFile = clientCertificateIdentity_->certificateFile;
            tls.clientKeyFile = clientCertificateIdentity_->privateKeyFile;
        }
        readStream_->setTLSSettings(std::move(tls));
    }

    // The system's proxy, unless the caller named one. Proxy auto-configuration
    // scripts (PACurl) are read by the authentication layer's resolver.
    if (proxyHost_.empty() && proxyPort_ == 0) {
        if (std::optional<HTTPStream::Proxy> proxy = ProxySettings::systemProxyForURL(url_)) {
            proxyHost_ = proxy->host;
            proxyPort_ = proxy->port;
            proxyType_ = proxy->type == HTTPStream::Proxy::Type::HTTP ? NKProxyTypeHTTP : NKProxyTypeSOCKS;
        }
    }
    if (!proxyHost_.empty() && proxyPort_ != 0) {
        if (proxyType_.empty()) proxyType_ = NKProxyTypeHTTP;
        HTTPStream::Proxy proxy;
        proxy.host = proxyHost_;
        proxy.port = proxyPort_;
        proxy.type = proxyType_ == NKProxyTypeSOCKS ? HTTPStream::Proxy::Type::SOCKS5 : HTTPStream::Proxy::Type::HTTP;
        readStream_->setProxy(proxy);
    }

    Ref<HTTPStream> oldStream = selectConnection(*readStream_);

    if (!readStreamIsScheduled_) scheduleReadStream();

    Weak<NKHTTPRequest> weak = weakSelf<NKHTTPRequest>();
    readStream_->setClient([weak](HTTPStream::Event event) {
        if (Ref<NKHTTPRequest> request = weak.lock()) request->handleNetworkEvent(static_cast<int>(event));
    });
    bool opened = readStream_->open();
    oldStream.reset();
    if (!opened) {
        std::optional<Error> cause = readStream_->error();
        connectionCanBeReused_ = false;
        destroyReadStream();
        Error error = requestError(NKInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection");
        if (cause) error.setUnderlyingError(*cause);
        failWithError(error);
        return;
    }

    if (!isHEADTwin()) {
        if (shouldResetUploadProgress_) {
            incrementUploadSizeBy(showAccurateProgress_ ? static_cast<std::int64_t>(postLength_.load()) : 1);
            updateProgressIndicator(uploadProgressDelegate_, 0, 1);
        }
        if (shouldResetDownloadProgress_ && partialDownloadSize_ == 0)
            updateProgressIndicator(downloadProgressDelegate_, 0, 1);
    }

    lastActivityTime_ = Clock::now();
    Weak<NKHTTPRequest> weakForTimer = weakSelf<NKHTTPRequest>();
    auto timer = make<Timer>(0.25, true, [weakForTimer](Timer&) {
        if (Ref<NKHTTPRequest> request = weakForTimer.lock()) request->updateStatus();
    });
    RunLoop::current().addTimer(timer, runLoopMode_);
    setStatusTimer(timer);
}

Ref<HTTPStream> NKHTTPRequest::selectConnection(HTTPStream& stream) {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    expirePersistentConnections();
    if (requestID_ == 0) requestID_ = ++pool.lastRequestID;

    if (url_.host().empty() || url_.scheme().empty()) {
        connectionInfo_.reset();
        shouldAttemptPersistentConnection_ = false;
    }
    if (!shouldAttemptPersistentConnection_) {
        stream.setShouldForceNewConnection(true);
        stream.setShouldForbidReuse(true);
        return nullptr;
    }

    int port = url_.port().value_or(0);
    auto matches = [&](const ConnectionRecord& r) { return r.host == url_.host() && r.scheme == url_.scheme() && r.port == port; };
    if (connectionInfo_) {
        bool expired = connectionInfo_->expires && *connectionInfo_->expires < Clock::now();
        if (expired) std::erase(pool.records, connectionInfo_);
        if (expired || !matches(*connectionInfo_)) connectionInfo_.reset();
    }
    if (!connectionInfo_) {
        for (auto it = pool.records.rbegin(); it != pool.records.rend(); ++it) {
            if (!(*it)->request && matches(**it)) {
                connectionInfo_ = *it;
                break;
            }
        }
    }
    Ref<HTTPStream> oldStream;
    bool fresh = false;
    if (connectionInfo_) {
        oldStream = std::move(connectionInfo_->stream);
        fresh = connectionInfo_->needsNewConnection;
        connectionInfo_->needsNewConnection = false;
    } else {
        connectionInfo_ = std::make_shared<ConnectionRecord>();
        connectionInfo_->id = ++pool.lastConnectionID;
        connectionInfo_->host = url_.host();
        connectionInfo_->port = port;
        connectionInfo_->scheme = url_.scheme();
        pool.records.push_back(connectionInfo_);
        fresh = true;
    }
    connectionInfo_->request = requestID_;
    connectionInfo_->stream = readStream_;
    stream.setMaxIdleSeconds(persistentConnectionTimeoutSeconds_);
    // A new record is a new connection; an existing one runs on whatever
    // connection it left open.
    stream.setShouldForceNewConnection(fresh);
    return oldStream;
}

std::optional<std::uint64_t> NKHTTPRequest::connectionID() const {
    std::lock_guard lock(globals().pool.lock);
    if (!connectionInfo_) return std::nullopt;
    return connectionInfo_->id;
}

void NKHTTPRequest::expirePersistentConnections() {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    Clock::time_point now = Clock::now();
    std::erase_if(pool.records, [&](const std::shared_ptr<ConnectionRecord>& r) {
        return !r->request && r->expires && *r->expires <= now;
    });
}

// ---- Scheduling

void NKHTTPRequest::streamScheduledCountChanged(int delta) {
    ConnectionPool& pool = globals().pool;
    std::lock_guard lock(pool.lock);
    pool.scheduledStreams += delta;
    if (!pool.updateActivityIndicator) return;
    auto tell = [](bool visible) {
        std::function<void(bool)> handler;
        {
            std::lock_guard settings(globals().settingsLock);
            handler = globals().activityIndicatorHandler;
        }
        if (handler) performOnMainThread([handler, visible] { handler(visible); });
    };
    bool hasHandler;
    {
        std::lock_guard settings(globals().settingsLock);
        hasHandler = static_cast<bool>(globals().activityIndicatorHandler);
    }
    if (!hasHandler) return; // no indicator to show or hide
    if (delta > 0) {
        if (pool.pendingHide) {
            pool.pendingHide->invalidate();
            pool.pendingHide.reset();
        }
        if (pool.scheduledStreams == delta) tell(true);
    } else if (pool.scheduledStreams == 0) {
        pool.pendingHide = make<Timer>(0.5, false, [tell](Timer&) {
            ConnectionPool& p = globals().pool;
            std::lock_guard inner(p.lock);
            if (p.scheduledStreams == 0) tell(false);
            p.pendingHide.reset();
        });
        // On the main loop: the thread of the last stream may end before
        // its own loop would ever fire the timer.
        RunLoop::main().addTimer(pool.pendingHide, CommonModes);
    }
}

void NKHTTPRequest::scheduleReadStream() {
    if (!readStream_ || readStreamIsScheduled_) return;
    streamScheduledCountChanged(+1);
    lastActivityTime_ = Clock::now();
    readStream_->schedule(RunLoop::current(), runLoopMode_);
    readStreamIsScheduled_ = true;
}

void NKHTTPRequest::unscheduleReadStream() {
    if (!readStream_ || !readStreamIsScheduled_) return;
    streamScheduledCountChanged(-1);
    readStream_->unschedule();
    readStreamIsScheduled_ = false;
}

void NKHTTPRequest::destroyReadStream() {
    if (!readStream_) return;
    readStream_->setClient(nullptr);
    if (readStreamIsScheduled_) streamScheduledCountChanged(-1);
    readStreamIsScheduled_ = false;
    // A finished exchange leaves its connection open in the transport for
    // the next request on the record; one cut short closes it.
    if (!connectionCanBeReused_) {
        readStream_->unschedule();
        readStream_->close();
    }
    readStream_.reset();
}

// ---- Stopping and cleaning up

void NKHTTPRequest::cancelLoad(bool keepPostDataFile) {
    destroyReadStream();
    if (rawResponseData_) {
        rawResponseData_.reset();
    } else if (!temporaryFileDownloadPath_.empty()) {
        if (fileDownloadOutputStream_) {
            std::fclose(fileDownloadOutputStream_);
            fileDownloadOutputStream_ = nullptr;
        }
        if (!allowResumeForFileDownloads_) removeTemporaryDownloadFile();
    }
    if (!keepPostDataFile && authenticationNeeded_ == 0) {
        if (didCreateTemporaryPostDataFile_) {
            removePostDataFile();
            didCreateTemporaryPostDataFile_ = false;
        } else if (!compressedPostBodyFilePath_.empty()) {
            // The compressed copy is always the request's own.
            ::unlink(compressedPostBodyFilePath_.c_str());
            compressedPostBodyFilePath_.clear();
        }
    }
    responseHeaders_.reset();
}

void NKHTTPRequest::removeTemporaryDownloadFile() {
    if (temporaryFileDownloadPath_.empty()) return;
    std::string path = std::move(temporaryFileDownloadPath_);
    temporaryFileDownloadPath_.clear();
    if (FileManager::fileExists(path) && ::unlink(path.c_str()) != 0) {
        Error error = requestError(NKFileManagementError, format("Failed to delete file at path '%s'", path.c_str()));
        error.setUnderlyingError(posixError(errno));
        failWithError(error);
    }
}

void NKHTTPRequest::removePostDataFile() {
    for (std::string* path : {&postBodyFilePath_, &compressedPostBodyFilePath_}) {
        if (path->empty()) continue;
        std::string file = std::move(*path);
        path->clear();
        if (FileManager::fileExists(file) && ::unlink(file.c_str()) != 0) {
            Error error = requestError(NKFileManagementError, format("Failed to delete file at path '%s'", file.c_str()));
            error.setUnderlyingError(posixError(errno));
            failWithError(error);
        }
    }
}

// ---- User agent

namespace {

std::string userAgentFor(const Value& info) {
    std::string name = info["CFBundleDisplayName"].stringValue();
    if (name.empty()) name = info["CFBundleName"].stringValue();
    if (name.empty()) return {};
    std::string shortVersion = info["CFBundleShortVersionString"].stringValue();
    std::string bundleVersion = info["CFBundleVersion"].stringValue();
    std::string version;
    if (!shortVersion.empty() && !bundleVersion.empty()) {
        version = shortVersion == bundleVersion ? shortVersion : shortVersion + " rv:" + bundleVersion;
    } else {
        version = shortVersion.empty() ? bundleVersion : shortVersion;
    }
    const Device& device = Device::current();
    return format("%s %s (%s; %s %s; %s)", name.c_str(), version.c_str(), device.model().c_str(),
                  device.systemName().c_str(), device.systemVersion().c_str(), Locale::currentIdentifier().c_str());
}

} // namespace

void NKHTTPRequest::setBundleInformation(Value info) {
    std::string agent = userAgentFor(info);
    std::lock_guard lock(globals().settingsLock);
    globals().userAgent = std::move(agent);
}

std::string NKHTTPRequest::defaultUserAgentString() {
    // Nothing it is made of changes while the process runs, unless the
    // bundle information is replaced: it is made once.
    std::lock_guard lock(globals().settingsLock);
    if (!globals().userAgent) globals().userAgent = userAgentFor(Bundle::main().infoDictionary());
    return *globals().userAgent;
}

} // namespace zd
