// Reading the reply: the head (status, cookies, character set, the redirect
// decision, length, connection reuse), the body in chunks, completion,
// stream errors and the one failure path.
#include "net/NKHTTPRequest.h"

#include "net/detail/Files.h"
#include "net/detail/Gzip.h"
#include "net/detail/RequestGlobals.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace zd {

using namespace detail;

namespace {

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "timeout=15, max=100": the two numbers, read as leniently as servers write them.
void parseKeepAlive(const std::string& value, long& timeout, long& max) {
    size_t position = value.find_first_not_of(" \t");
    if (position != std::string::npos && value.compare(position, 8, "timeout=") == 0) position += 8;
    if (position != std::string::npos && position < value.size()) timeout = std::strtol(value.c_str() + position, nullptr, 10);
    size_t maxAt = value.find("max=", position == std::string::npos ? 0 : position);
    if (maxAt != std::string::npos) max = std::strtol(value.c_str() + maxAt + 4, nullptr, 10);
}

// When a connection idle from now on for `seconds` expires. The number is
// the server's word: one beyond any clock saturates instead of overflowing.
Clock::time_point expiryAfter(double seconds) {
    constexpr double Century = 100.0 * 365 * 24 * 3600;
    if (!(seconds < Century)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// ---- Events

void NKHTTPRequest::handleNetworkEvent(int event) {
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    bool redirect = false;
    bool credentials = false;
    {
        std::lock_guard lock(cancelledLock_);
        if (complete_ || isCancelled()) return;
        try {
            switch (static_cast<HTTPStream::Event>(event)) {
            case HTTPStream::Event::HasBytesAvailable: handleBytesAvailable(); break;
            case HTTPStream::Event::EndEncountered: handleStreamComplete(); break;
            case HTTPStream::Event::ErrorOccurred: handleStreamError(); break;
            case HTTPStream::Event::OpenCompleted: break;
            }
            performThrottling();
        } catch (const std::exception& e) {
            failWithException(typeid(e).name(), e.what());
            return;
        }
        redirect = downloadComplete_ && needsRedirect_;
        credentials = downloadComplete_ && !redirect && authenticationNeeded_ != 0;
    }
    try {
        if (redirect) {
            performRedirect();
        } else if (credentials) {
            attemptToApplyCredentialsAndResume();
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(cancelledLock_);
        failWithException(typeid(e).name(), e.what());
    }
}

// ---- The head

void NKHTTPRequest::readResponseHeaders() {
    authenticationNeeded_ = 0;
    const HTTPMessage* head = readStream_ ? readStream_->responseHead() : nullptr;
    if (!head) return;

    responseHeaders_ = head->headers();
    responseStatusCode_ = head->statusCode();
    responseStatusMessage_ = head->statusLine();
    connectionCanBeReused_ = false;

    if (downloadCache() && cachePolicy_ == NKReloadIfDifferentCachePolicy && useDataFromCache()) {
        // Finished from the cache: the reply still arriving is not wanted, and
        // left running it would hold its connection and the activity count.
        {
            std::lock_guard pool(globals().pool.lock);
            if (connectionInfo_) {
                connectionInfo_->request.reset();
                std::erase(globals().pool.records, connectionInfo_);
            }
        }
        destroyReadStream();
        return;
    }

    if (responseStatusCode_ == 401) authenticationNeeded_ = 1;
    if (responseStatusCode_ == 407) authenticationNeeded_ = 2;
    // Credentials that worked without a challenge are remembered for the
    // session by the authentication layer.

    parseStringEncodingFromHeaders();

    responseCookies_ = HTTPCookie::cookiesFromHeaders(*responseHeaders_, url_);
    if (useCookiePersistence_ && !responseCookies_.empty()) {
        HTTPCookieStorage::shared().setCookies(responseCookies_);
        for (const HTTPCookie& cookie : responseCookies_) addSessionCookie(cookie);
    }

    int status = responseStatusCode_;
    std::optional<std::string> location = responseHeaders_->value("Location");
    if (shouldRedirect_ && location && (status == 301 || status == 302 || status == 303 || status == 307)) {
        URL previous = url_;
        bool keepsRequest = status == 307 || (shouldUseRFC2616RedirectBehaviour_ && status != 303);
        if (!keepsRequest) {
            requestMethod_ = "GET";
            postBody_.reset();
            compressedPostBody_.reset();
            // A body file would otherwise go out with the GET.
            shouldStreamPostDataFromDisk_ = false;
            postLength_ = 0;
            HTTPHeaders kept;
            for (const char* name : {"User-Agent", "Accept"})
                if (auto value = requestHeaders_.value(name)) kept.set(name, *value);
            requestHeaders_ = std::move(kept);
            haveBuiltRequestHeaders_ = false;
        }
        // An unreadable location leaves no URL: the start step then fails cleanly.
        url_ = previous.resolve(*location).value_or(URL());
        needsRedirect_ = true;
        requestCookies_.clear();

        if (!url_.isEmpty() && !previous.isSameOrigin(url_)) {
            // Another origin gets none of this one's credentials.
            requestHeaders_.remove("Authorization");
            username_.clear();
            password_.clear();
            domain_.clear();
            requestCredentials_ = Value();
        }
        if (keepsRequest) {
            requestHeaders_.remove("Cookie");
            applyCookieHeader(); // for the new address
            bool hasBody = postLength_ > 0;
            insecureRedirectWithBody_ = hasBody && previous.isSecure() && url_.scheme() == "http";
        }
    }

    if (!needsRedirect_) {
        Ref<NKHTTPRequest> main = mainRequest();
        NKHTTPRequest& target = main ? *main : *this;
        if (std::optional<std::string> length = responseHeaders_->value("Content-Length")) {
            std::uint64_t bytes = std::strtoull(length->c_str(), nullptr, 10);
            if (main && allowCompressedResponse_ && bytes == 20 && showAccurateProgress_ && shouldResetDownloadProgress_) {
                // Twenty bytes is an empty gzip stream: the size says nothing.
                main->showAccurateProgress_ = false;
                main->incrementDownloadSizeBy(1);
            } else {
                target.contentLength_ = bytes;
                if (showAccurateProgress_ && shouldResetDownloadProgress_)
                    target.incrementDownloadSizeBy(static_cast<std::int64_t>(bytes + target.partialDownloadSize_));
            }
        } else if (showAccurateProgress_ && shouldResetDownloadProgress_) {
            target.showAccurateProgress_ = false;
            target.incrementDownloadSizeBy(1);
        }
    }

    if (shouldAttemptPersistentConnection_) {
        std::string connection = lowercase(responseHeaders_->value("Connection").value_or(""));
        if ((head->version() != HTTPVersion::V1_0 || connection == "keep-alive") && connection != "close") {
            if (std::optional<std::string> keepAlive = responseHeaders_->value("Keep-Alive")) {
                long timeout = 0, max = 0;
                parseKeepAlive(*keepAlive, timeout, max);
                if (max > 5) {
                    connectionCanBeReused_ = true;
                    persistentConnectionTimeoutSeconds_ = static_cast<double>(timeout);
                }
            } else {
                connectionCanBeReused_ = true;
            }
        }
    }

    requestReceivedResponseHeaders();
}

void NKHTTPRequest::parseStringEncodingFromHeaders() {
    StringEncoding encoding = defaultResponseEncoding_;
    if (std::optional<std::string> type = responseHeaders_->value("Content-Type")) {
        std::string lowered = lowercase(*type);
        size_t at = lowered.find("charset=");
        if (at != std::string::npos && at > 0 && at + 8 < type->size()) {
            std::string name = type->substr(at + 8, type->find(';', at + 8) - (at + 8));
            if (std::optional<StringEncoding> known = encodingForIANACharsetName(name)) encoding = *known;
        }
    }
    responseEncoding_ = encoding;
}

// ---- The body

void NKHTTPRequest::handleBytesAvailable() {
    if (!responseHeaders_) readResponseHeaders();
    if (complete_ || !readStream_ || !readStream_->hasBytesAvailable()) return;

    std::uint64_t announced = contentLength_;
    size_t chunk = announced > 262144 ? 262144 : announced > 65536 ? 65536 : 16384;
    // One buffer per thread, made once: a request is read on one thread only.
    thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[262144]);
    size_t count = readStream_->read(buffer.get(), chunk);
    if (count == 0) return;

    totalBytesRead_ += count;
    lastActivityTime_ = Clock::now();
    // The body of a redirect must not reach a resumable file.
    if (needsRedirect_ && shouldRedirect_ && allowResumeForFileDownloads_) return;
    deliverBytes(buffer.get(), count);
}

void NKHTTPRequest::deliverBytes(const std::uint8_t* bytes, size_t count) {
    if (didReceiveDataSelector_) {
        if (Ref<NKHTTPRequestDelegate> delegate = delegate_.lock()) {
            Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
            auto call = [request, data = Data(bytes, bytes + count)] {
                Ref<NKHTTPRequestDelegate> target = request->delegate();
                if (target && request->didReceiveDataSelector_) request->didReceiveDataSelector_(*target, *request, data);
            };
            if (isMainThread()) {
                call();
            } else {
                performOnMainThread(std::move(call));
            }
            return;
        }
    }
    if (!downloadDestinationPath_.empty()) {
        if (!fileDownloadOutputStream_) {
            bool append = false;
            if (temporaryFileDownloadPath_.empty()) {
                temporaryFileDownloadPath_ = makeTemporaryFile();
            } else if (allowResumeForFileDownloads_ && requestHeaders_.contains("Range")) {
                if (responseHeaders_ && responseHeaders_->contains("Content-Range")) {
                    append = true;
                } else {
                    // The server sent everything again.
                    incrementDownloadSizeBy(-static_cast<std::int64_t>(partialDownloadSize_));
                    partialDownloadSize_ = 0;
                }
            }
            fileDownloadOutputStream_ = std::fopen(temporaryFileDownloadPath_.c_str(), append ? "ab" : "wb");
        }
        if (!fileDownloadOutputStream_ || std::fwrite(bytes, 1, count, fileDownloadOutputStream_) != count) {
            Error error = requestError(NKFileManagementError, format("Failed to write to file at path '%s'",
                                                                     temporaryFileDownloadPath_.c_str()));
            error.setUnderlyingError(posixError(errno));
            cancelLoad();
            failWithError(error);
        }
        return;
    }
    if (!rawResponseData_) rawResponseData_.emplace();
    if (rawResponseData_->empty() && contentLength_ > count) {
        // Room for the announced body at once, within reason: the length is the server's word.
        rawResponseData_->reserve(static_cast<size_t>(std::min<std::uint64_t>(contentLength_, 8 << 20)));
    }
    rawResponseData_->insert(rawResponseData_->end(), bytes, bytes + count);
}

// ---- Completion

void NKHTTPRequest::handleStreamComplete() {
    downloadComplete_ = true;
    if (!responseHeaders_) readResponseHeaders();
    if (complete_ && didUseCachedResponse_) return;

    std::optional<Error> fileError;
    {
        std::lock_guard progress(globals().progressLock);
        lastBytesSent_ = totalBytesSent_;
        if (readStream_) totalBytesSent_ = readStream_->bodyBytesWritten();
        complete_ = true;
        updateProgressIndicators();
        // A body that goes on to a redirect or a challenge is still needed.
        if (authenticationNeeded_ == 0 && !needsRedirect_) {
            if (didCreateTemporaryPostDataFile_) {
                removePostDataFile();
                didCreateTemporaryPostDataFile_ = false;
            } else if (!compressedPostBodyFilePath_.empty()) {
                // The compressed copy of the caller's file is always the request's own.
                ::unlink(compressedPostBodyFilePath_.c_str());
                compressedPostBodyFilePath_.clear();
            }
        }
        if (!temporaryFileDownloadPath_.empty()) fileError = finishDownloadFile();
        if (Ref<NKCacheDelegate> cache = downloadCache(); cache && !didUseCachedResponse_)
            cache->storeResponseForRequest(*this, secondsToCache_);
    }
    {
        std::lock_guard pool(globals().pool.lock);
        if (!connectionCanBeReused_) unscheduleReadStream();
        if (connectionInfo_) {
            connectionInfo_->request.reset();
            connectionInfo_->expires = expiryAfter(persistentConnectionTimeoutSeconds_);
            if (!connectionCanBeReused_) connectionInfo_->needsNewConnection = true;
        }
    }
    if (authenticationNeeded_ == 0) destroyReadStream();

    if (!needsRedirect_ && authenticationNeeded_ == 0 && !didUseCachedResponse_) {
        if (!fileError) fileError = checkResponseInflates();
        if (fileError) {
            failWithError(*fileError);
        } else {
            requestFinished();
        }
        markAsFinished();
    } else if (authenticationNeeded_ != 0) {
        setStatusTimer(nullptr);
    }
}

std::optional<Error> NKHTTPRequest::finishDownloadFile() {
    if (fileDownloadOutputStream_) {
        std::fclose(fileDownloadOutputStream_);
        fileDownloadOutputStream_ = nullptr;
    }
    if (shouldRedirect_ && needsRedirect_ && allowResumeForFileDownloads_) return std::nullopt;
    if (isResponseCompressed()) {
        int result = uncompressZippedDataFromFile(temporaryFileDownloadPath_, downloadDestinationPath_);
        std::optional<Error> error;
        if (result != 0)
            error = requestError(NKFileManagementError, format("Decompression of %s failed with code %hi",
                                                               temporaryFileDownloadPath_.c_str(), static_cast<short>(result)));
        removeTemporaryDownloadFile();
        return error;
    }
    if (FileManager::fileExists(downloadDestinationPath_) && ::unlink(downloadDestinationPath_.c_str()) != 0) {
        Error error = requestError(NKFileManagementError, format("Unable to remove file at path '%s'",
                                                                 downloadDestinationPath_.c_str()));
        error.setUnderlyingError(posixError(errno));
        return error;
    }
    std::error_code failure;
    std::filesystem::rename(temporaryFileDownloadPath_, downloadDestinationPath_, failure);
    if (failure) {
        // Another file system: copy, then let the temporary file go.
        std::error_code copyFailure;
        std::filesystem::copy_file(temporaryFileDownloadPath_, downloadDestinationPath_, copyFailure);
        if (copyFailure) {
            Error error = requestError(NKFileManagementError,
                                       format("Failed to move file from '%s' to '%s'", temporaryFileDownloadPath_.c_str(),
                                              downloadDestinationPath_.c_str()));
            error.setUnderlyingError(posixError(copyFailure.value()));
            return error;
        }
        ::unlink(temporaryFileDownloadPath_.c_str());
    }
    temporaryFileDownloadPath_.clear();
    return std::nullopt;
}

std::optional<Error> NKHTTPRequest::checkResponseInflates() {
    if (!isResponseCompressed() || !rawResponseData_ || rawResponseData_->empty()) return std::nullopt;
    int code = 0;
    std::optional<Data> inflated = inflateData(*rawResponseData_, &code);
    if (!inflated)
        return requestError(NKFileManagementError, format("Decompression of the response from %s failed with code %d",
                                                          url_.wireString().c_str(), code));
    inflatedResponseData_ = std::move(inflated);
    return std::nullopt;
}

// ---- Errors

void NKHTTPRequest::handleStreamError() {
    std::optional<Error> cause = readStream_ ? readStream_->error() : std::nullopt;
    bool lost = cause && cause->domain() == HTTPStreamErrorDomain &&
                cause->code() == static_cast<int>(HTTPStreamErrorKind::ConnectionLost);
    bool mayRetry = lost && !error_ && retryCount_ == 0;
    // The body file stays for the new attempt.
    cancelLoad(mayRetry);
    if (!error_) {
        if (mayRetry && retryUsingNewConnection()) return;
        std::string description = "A connection failure occurred";
        if (cause && cause->domain() == HTTPStreamErrorDomain &&
            cause->code() == static_cast<int>(HTTPStreamErrorKind::SecureConnectionFailed))
            description += ": SSL problem (possibly a bad/expired/self-signed certificate)";
        Error error = requestError(NKConnectionFailureErrorType, description);
        if (cause) error.setUnderlyingError(*cause);
        failWithError(error);
    }
    checkRequestStatus();
}

bool NKHTTPRequest::retryUsingNewConnection() {
    if (retryCount_ != 0) return false;
    {
        std::lock_guard pool(globals().pool.lock);
        if (connectionInfo_) {
            connectionInfo_->request.reset();
            std::erase(globals().pool.records, connectionInfo_);
        }
        connectionInfo_.reset();
    }
    ++retryCount_;
    startRequest();
    return true;
}

void NKHTTPRequest::failWithError(const Error& error) {
    complete_ = true;
    if (error.code() != NKAuthenticationErrorType && error.code() != NKTooMuchRedirectionErrorType) {
        {
            std::lock_guard pool(globals().pool.lock);
            if (connectionInfo_) {
                connectionInfo_->request.reset();
                std::erase(globals().pool.records, connectionInfo_);
            }
        }
        destroyReadStream();
    }
    if (connectionCanBeReused_ && connectionInfo_) {
        std::lock_guard pool(globals().pool.lock);
        connectionInfo_->expires = expiryAfter(persistentConnectionTimeoutSeconds_);
    }
    if (isCancelled() || error_) return;
    if (downloadCache() && cachePolicy_ == NKFallbackToCacheIfLoadFailsCachePolicy && useDataFromCache()) return;

    error_ = error;
    if (Ref<NKHTTPRequest> main = mainRequest()) {
        std::lock_guard mainLock(main->cancelledLock_);
        main->error_ = error;
        main->reportFailure();
    } else {
        reportFailure();
    }
    if (inProgress_) {
        Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
        markAsFinished();
    }
}

// ---- The download cache

bool NKHTTPRequest::useDataFromCache() {
    Ref<NKCacheDelegate> cache = downloadCache();
    if (!cache) return false;
    std::optional<HTTPHeaders> headers = cache->cachedHeadersForRequest(*this);
    std::string dataPath = cache->pathToCachedResponseDataForRequest(*this);
    if (!headers || dataPath.empty()) return false;
    if (cachePolicy_ == NKReloadIfDifferentCachePolicy && !cache->isCachedDataCurrentForRequest(*this)) {
        cache->removeCachedDataForRequest(*this);
        return false;
    }
    responseStatusCode_ = 200;
    didUseCachedResponse_ = true;

    Ref<NKHTTPRequest> main = mainRequest();
    NKHTTPRequest& target = main ? *main : *this;
    target.responseHeaders_ = *headers;
    if (!target.downloadDestinationPath_.empty()) {
        target.downloadDestinationPath_ = dataPath;
    } else {
        target.rawResponseData_ = cache->cachedResponseDataForRequest(*this).value_or(Data());
    }
    std::uint64_t length = std::strtoull(headers->value("Content-Length").value_or("0").c_str(), nullptr, 10);
    target.contentLength_ = length;
    target.totalBytesRead_ = length;
    target.parseStringEncodingFromHeaders();
    target.responseCookies_ = HTTPCookie::cookiesFromHeaders(*headers, url_);
    target.complete_ = true;
    target.downloadComplete_ = true;
    target.didUseCachedResponse_ = true;
    target.responseStatusCode_ = 200;
    target.updateProgressIndicators();
    target.requestFinished();
    target.markAsFinished();
    if (main) markAsFinished();
    return true;
}

// ---- The body for callers

bool NKHTTPRequest::isResponseCompressed() const {
    std::lock_guard lock(cancelledLock_);
    if (!responseHeaders_) return false;
    return lowercase(responseHeaders_->value("Content-Encoding").value_or("")).find("gzip") != std::string::npos;
}

std::optional<Data> NKHTTPRequest::responseData() const {
    std::lock_guard lock(cancelledLock_);
    if (!rawResponseData_) return std::nullopt;
    if (!isResponseCompressed()) return *rawResponseData_;
    if (inflatedResponseData_) return *inflatedResponseData_;
    return uncompressZippedData(*rawResponseData_);
}

std::optional<std::string> NKHTTPRequest::responseString() const {
    std::optional<Data> data = responseData();
    if (!data) return std::nullopt;
    return decodeString(data->data(), data->size(), responseEncoding_);
}

} // namespace zd
