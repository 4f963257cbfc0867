// Reading the reply: the head (status, cookies, character set, the redirect
// decision, length, connection reuse), the body in chunks, completion,
// stream errors and the one failure path.
#include "net/NKHTTPRequest.h"
#include "net/NKIdleClock.h"

#include "net/detail/Files.h"
#include "net/detail/Gzip.h"
#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace zd {

using namespace detail;

namespace {

// The cast to unsigned char is needed: std::tolower is undefined for a negative value other than
// EOF, which a plain char above 127 can be.
std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "timeout=15, max=100": the two numbers, read as leniently as servers write them.
void parseKeepAlive(const std::string& value, long& timeout, long& max) {
    // Traced with "timeout=15, max=100": position starts at 0, moves to 8 past the prefix, and
    // strtol reads 15 and stops at the comma; "max=" is found at 12, so 100 is read from 16. A
    // bare "15, max=100" also gives 15. The prefix match is case sensitive.
    size_t position = value.find_first_not_of(" \t");
    if (position != std::string::npos && value.compare(position, 8, "timeout=") == 0) position += 8;
    if (position != std::string::npos && position < value.size())
        timeout = std::strtol(value.c_str() + position, nullptr, 10);
    // An absent "max=" leaves the caller's value as it was, so the caller must set a starting
    // value. A blank header has no position, and the search then begins at 0.
    size_t maxAt = value.find("max=", position == std::string::npos ? 0 : position);
    if (maxAt != std::string::npos) max = std::strtol(value.c_str() + maxAt + 4, nullptr, 10);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The sizes are compared first because this form of std::equal reads as many characters from the
// second range as the first one has. Only the left side is lowered, so the constant must stay
// lowercase.
bool isCharsetName(std::string_view name) {
    static constexpr std::string_view charset = "charset";
    return name.size() == charset.size() && std::equal(name.begin(), name.end(), charset.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The value of the first parameter named "charset" (in any case) of a
// media type such as "text/html; charset=UTF-8", bare or quoted; none when
// there is none. Only a whole parameter name counts ("xcharset" is
// another), and a quoted value of another parameter is read past whole,
// whatever it holds.
std::optional<std::string> charsetParameter(std::string_view value) {
    // Each pass of the loop starts with i on a ";". With none in the value, find gives npos, which
    // is not below n, and the loop never runs. For "text/html; charset=UTF-8" i starts at 9, the
    // name comes out as "charset" and the text as "UTF-8".
    size_t i = value.find(';');
    const size_t n = value.size();
    while (i < n) {
        ++i; // past ";"
        while (i < n && isBlank(value[i])) ++i;
        size_t nameStart = i;
        while (i < n && value[i] != '=' && value[i] != ';') ++i;
        std::string_view name = value.substr(nameStart, i - nameStart);
        while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
        // A parameter without "=" has no value to offer. i already stands on the next ";" or at
        // the end, which is what the top of the loop expects.
        if (i == n || value[i] == ';') continue;
        ++i; // past "="
        while (i < n && isBlank(value[i])) ++i;
        std::string text;
        if (i < n && value[i] == '"') {
            // Quoted text is taken character by character, so a ";" inside it ends nothing, and a
            // backslash makes the next character literal: "a\"b" yields a"b. A missing closing
            // quote simply ends the text at the end of the value.
            for (++i; i < n && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < n) ++i;
                text += value[i];
            }
            // Whatever follows the closing quote is skipped up to the next ";". The min turns npos
            // into n, so that i never passes the end.
            i = std::min(value.find(';', i), n);
        } else {
            size_t textStart = i;
            i = std::min(value.find(';', i), n);
            text = value.substr(textStart, i - textStart);
            while (!text.empty() && isBlank(text.back())) text.pop_back();
        }
        // The name is tested only after the value has been read, so that i has moved past other
        // parameters too. The first match wins, even when its text is empty;
        // stringEncodingFromContentType treats an empty name as none.
        if (isCharsetName(name)) return text;
    }
    return std::nullopt;
}

} // namespace

namespace detail {

// An HTTP/1.0 reply must ask for keep-alive in so many words, while a later version keeps the
// connection unless it says "close". The timeout is written only when a Keep-Alive header is
// present and its max is above 5; otherwise the caller's optional stays untouched. A null pointer
// is accepted when only the answer matters.
bool replyAllowsReuse(const HTTPMessage& head, std::optional<double>* keepAliveTimeout) {
    std::string connection = lowercase(head.headers().value("Connection").value_or(""));
    if ((head.version() == HTTPVersion::V1_0 && connection != "keep-alive") || connection == "close") return false;
    std::optional<std::string> keepAlive = head.headers().value("Keep-Alive");
    if (!keepAlive) return true;
    // Both start at 0, so a Keep-Alive header that names no max counts as allowing none and the
    // test below refuses reuse. "timeout=15, max=100" passes and hands back 15; "timeout=15,
    // max=5" does not.
    long timeout = 0, max = 0;
    parseKeepAlive(*keepAlive, timeout, max);
    // A server that allows only a handful more exchanges is about to close.
    if (max <= 5) return false;
    if (keepAliveTimeout) *keepAliveTimeout = static_cast<double>(timeout);
    return true;
}

} // namespace detail

namespace {

// When a connection idle from now on for `seconds` expires. The number is
// the server's word: one beyond any clock saturates instead of overflowing.
Clock::time_point expiryAfter(double seconds) {
    constexpr double Century = 100.0 * 365 * 24 * 3600;
    // Written as a negated "less than" so that NaN also lands here, not in the cast. A timeout of
    // 15 gives a point fifteen seconds from now, and a negative one a point already past.
    if (!(seconds < Century)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// ---- Events

void NKHTTPRequest::handleNetworkEvent(int event) {
    // Finishing or failing in the steps below can drop the last outside reference to this request.
    // This one keeps it, and the lock inside it, alive until the function returns.
    Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
    bool redirect = false;
    bool credentials = false;
    {
        std::lock_guard lock(d_->run.lock);
        // An event that was already queued when the request ended or was cancelled is dropped
        // here; handling it would finish the request a second time.
        if (d_->run.complete || isCancelled()) return;
        try {
            // The handlers run with run.lock held, and some take it again further down, as
            // finishDownloadFile does through isResponseCompressed. The lock therefore has to be
            // one that a thread can take repeatedly.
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
        // The decision is made under the lock but carried out after this scope has released it.
        // Both steps wait for downloadComplete, so the reply that redirects or challenges is read
        // to its end first. A redirect goes before a challenge.
        redirect = d_->response.downloadComplete && d_->connection.needsRedirect;
        credentials = d_->response.downloadComplete && !redirect && d_->credentials.authenticationNeeded != 0;
    }
    try {
        if (redirect) {
            performRedirect();
        } else if (credentials) {
            attemptToApplyCredentialsAndResume();
        }
    } catch (const std::exception& e) {
        // The scope above has ended, so the lock is taken again: as in the handler's other catch,
        // the failure is recorded while holding it.
        std::lock_guard lock(d_->run.lock);
        failWithException(typeid(e).name(), e.what());
    }
}

// ---- The head

void NKHTTPRequest::readResponseHeaders() {
    // Reset for every head, so that a challenge met by an earlier attempt does not make this reply
    // look like another one.
    d_->credentials.authenticationNeeded = 0;
    const HTTPMessage* head = d_->connection.readStream ? d_->connection.readStream->responseHead() : nullptr;
    // Without a head responseHeaders stays unset, and that is the sign by which
    // handleBytesAvailable and handleStreamComplete know to call again.
    if (!head) return;

    d_->response.responseHeaders = head->headers();
    d_->response.responseStatusCode = head->statusCode();
    d_->response.responseStatusMessage = head->statusLine();
    // Reuse is refused until replyAllowsReuse has agreed near the end. The early return for a
    // cached answer thus leaves the connection marked as not reusable.
    d_->connection.connectionCanBeReused = false;

    if (downloadCache() && d_->cache.cachePolicy == NKReloadIfDifferentCachePolicy && useDataFromCache()) {
        // Finished from the cache: the reply still arriving is not wanted, and
        // left running it would hold its connection and the activity count.
        {
            // The record leaves the pool because part of the reply may still be unread on that
            // connection, and another request would take those bytes for its own. The records are
            // shared by all requests, hence the pool's lock.
            std::lock_guard pool(globals().pool.lock);
            if (d_->connection.connectionInfo) {
                d_->connection.connectionInfo->request.reset();
                std::erase(globals().pool.records, d_->connection.connectionInfo);
            }
        }
        destroyReadStream();
        return;
    }

    // 0 means no challenge, 1 a challenge from the server (401) and 2 one from a proxy (407). The
    // completion step only tests for zero or not.
    if (d_->response.responseStatusCode == 401) d_->credentials.authenticationNeeded = 1;
    if (d_->response.responseStatusCode == 407) d_->credentials.authenticationNeeded = 2;
    {
        // Credentials that went out before any challenge and met none are
        // remembered for the session: later requests to the server send them.
        const RequestCredentials& c = d_->credentials;
        int status = d_->response.responseStatusCode;
        // Any status but the two challenges counts as acceptance, a 404 or 500 included. A
        // requestAuthentication object or a domain means that something other than plain preset
        // credentials was in play, and nothing is stored then.
        if (status != 401 && status != 407 && c.useSessionPersistence && c.shouldPresentCredentialsBeforeChallenge &&
            !c.requestAuthentication && !c.username.empty() && !c.password.empty() && c.domain.empty()) {
            NKSessionCredentials entry;
            Dictionary credentials;
            credentials.set(NKCredentialUsernameKey, c.username);
            credentials.set(NKCredentialPasswordKey, c.password);
            entry.credentials = Value(std::move(credentials));
            entry.url = d_->description.url;
            entry.authenticationScheme = "Basic";
            storeAuthenticationCredentialsInSessionStore(std::move(entry));
        }
    }

    parseStringEncodingFromHeaders();

    // The cookies are read against the address that answered, so this has to come before the
    // redirect step below puts a new one into description.url.
    d_->response.responseCookies = HTTPCookie::cookiesFromHeaders(*d_->response.responseHeaders, d_->description.url);
    if (d_->description.useCookiePersistence && !d_->response.responseCookies.empty()) {
        HTTPCookieStorage::shared().setCookies(d_->response.responseCookies);
        for (const HTTPCookie& cookie : d_->response.responseCookies) addSessionCookie(cookie);
    }

    int status = d_->response.responseStatusCode;
    std::optional<std::string> location = d_->response.responseHeaders->value("Location");
    // Other 3xx statuses, and a redirect without a Location, fall through and are treated as an
    // ordinary final reply.
    if (d_->connection.shouldRedirect && location &&
        (status == 301 || status == 302 || status == 303 || status == 307)) {
        URL previous = d_->description.url;
        // 307 keeps method and body in every case and 303 never does; 301 and 302 keep them only
        // under the RFC 2616 setting. A POST answered with 302 therefore goes on as a GET without
        // a body unless that setting is on.
        bool keepsRequest = status == 307 || (d_->connection.shouldUseRFC2616RedirectBehaviour && status != 303);
        if (!keepsRequest) {
            d_->description.requestMethod = "GET";
            d_->body.postBody.reset();
            d_->body.compressedPostBody.reset();
            // A body file would otherwise go out with the GET.
            d_->body.shouldStreamPostDataFromDisk = false;
            d_->body.postLength = 0;
            // Headers that described the dropped body, such as Content-Type, must not go out with
            // the GET. Only the two names listed carry over, so Cookie and Authorization go as
            // well.
            HTTPHeaders kept;
            for (const char* name : {"User-Agent", "Accept"})
                if (auto value = d_->description.requestHeaders.value(name)) kept.set(name, *value);
            d_->description.requestHeaders = std::move(kept);
            d_->description.haveBuiltRequestHeaders = false;
        }
        // An unreadable location leaves no URL: the start step then fails cleanly.
        d_->description.url = previous.resolve(*location).value_or(URL());
        // This only marks the redirect. The rest of this reply is still read, and
        // handleNetworkEvent calls performRedirect once the stream has ended.
        d_->connection.needsRedirect = true;
        d_->description.requestCookies.clear();

        // The comparison needs the address saved in previous, as description.url already holds the
        // new one. Credentials are removed both as a ready header and as the fields from which a
        // new header could be made.
        if (!d_->description.url.isEmpty() && !previous.isSameOrigin(d_->description.url)) {
            // Another origin gets none of this one's credentials.
            d_->description.requestHeaders.remove("Authorization");
            d_->credentials.username.clear();
            d_->credentials.password.clear();
            d_->credentials.domain.clear();
            d_->credentials.requestCredentials = Value();
            d_->credentials.requestAuthentication.reset();
            d_->credentials.authenticationScheme.clear();
            d_->credentials.authenticationRealm.clear();
        }
        // Only a kept request still carries its old header set; in the other case the set was cut
        // down above, Cookie included.
        if (keepsRequest) {
            d_->description.requestHeaders.remove("Cookie");
            applyCookieHeader(); // for the new address
            bool hasBody = d_->body.postLength > 0;
            // Set on every kept redirect, to false as well as to true, so an earlier hop's answer
            // does not linger. It is true when a body that went to a secure address would now go
            // to a plain http one.
            d_->connection.insecureRedirectWithBody =
                hasBody && previous.isSecure() && d_->description.url.scheme() == "http";
        }
    }

    // The length of a redirect's own body is left out of the download totals; the reply at the new
    // address brings the size that counts.
    if (!d_->connection.needsRedirect) {
        // When this request works for a main one, the length and the progress are the main
        // request's, so they are recorded there.
        Ref<NKHTTPRequest> main = mainRequest();
        NKHTTPRequest& target = main ? *main : *this;
        if (std::optional<std::string> length = d_->response.responseHeaders->value("Content-Length")) {
            // strtoull does not fail: text without a number gives 0, and a number too large gives
            // the greatest value the type holds. The failIfReplyTooLarge call in
            // handleBytesAvailable then judges the result.
            std::uint64_t bytes = std::strtoull(length->c_str(), nullptr, 10);
            if (main && d_->response.allowCompressedResponse && bytes == 20 && d_->progress.showAccurateProgress &&
                d_->progress.shouldResetDownloadProgress) {
                // Twenty bytes is an empty gzip stream: the size says nothing.
                main->d_->progress.showAccurateProgress = false;
                main->incrementDownloadSizeBy(1);
            } else {
                // The part already on disk is added to what is announced. With 700 bytes held and
                // 300 still to come, the total grows by 1000.
                target.d_->response.contentLength = bytes;
                if (d_->progress.showAccurateProgress && d_->progress.shouldResetDownloadProgress)
                    target.incrementDownloadSizeBy(
                        static_cast<std::int64_t>(bytes + target.d_->response.partialDownloadSize));
            }
        } else if (d_->progress.showAccurateProgress && d_->progress.shouldResetDownloadProgress) {
            // With no length announced there is no size to count towards: accurate progress is
            // turned off and the request adds a single unit to the total.
            target.d_->progress.showAccurateProgress = false;
            target.incrementDownloadSizeBy(1);
        }
    }

    if (d_->connection.shouldAttemptPersistentConnection) {
        std::optional<double> keepAliveTimeout;
        d_->connection.connectionCanBeReused = replyAllowsReuse(*head, &keepAliveTimeout);
        // A reply that names no timeout leaves the value set earlier in force;
        // handleStreamComplete uses it to work out when the connection expires.
        if (keepAliveTimeout) d_->connection.persistentConnectionTimeoutSeconds = *keepAliveTimeout;
    }

    // This comes last so that a listener finds status, cookies, encoding, length and any redirect
    // already settled.
    requestReceivedResponseHeaders();
}

void NKHTTPRequest::parseStringEncodingFromHeaders() {
    d_->response.responseEncoding = stringEncodingFromContentType(d_->response.responseHeaders->value("Content-Type"),
                                                                  d_->response.defaultResponseEncoding);
}

// There is always a usable answer: a missing header, a missing or empty charset and a name the
// lookup does not know all give the fallback.
StringEncoding NKHTTPRequest::stringEncodingFromContentType(const std::optional<std::string>& contentType,
                                                            StringEncoding fallback) {
    if (!contentType) return fallback;
    std::optional<std::string> name = charsetParameter(*contentType);
    if (!name || name->empty()) return fallback;
    return encodingForIANACharsetName(*name).value_or(fallback);
}

// ---- The body

void NKHTTPRequest::handleBytesAvailable() {
    // The first bytes event reads the head. The announced length is held against the limit right
    // away, so that a reply declared too large fails before any of its body is read.
    if (!d_->response.responseHeaders) {
        readResponseHeaders();
        if (d_->response.responseHeaders && !d_->run.complete && failIfReplyTooLarge(d_->response.contentLength)) return;
    }
    // Reading the head can finish the request from the cache and destroy the stream, so both are
    // checked again before the body is touched.
    if (d_->run.complete || !d_->connection.readStream || !d_->connection.readStream->hasBytesAvailable()) return;

    std::uint64_t announced = d_->response.contentLength;
    // The chunk follows the announced size: 1,000,000 bytes are read 262144 at a time, 100,000
    // bytes 65536 at a time, and a small or unknown length 16384 at a time. The buffer below is as
    // large as the largest chunk, so raising one means raising the other.
    size_t chunk = announced > 262144 ? 262144 : announced > 65536 ? 65536 : 16384;
    // One buffer per thread, made once: a request is read on one thread only.
    thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[262144]);
    size_t count = d_->connection.readStream->read(buffer.get(), chunk);
    // No bytes is not taken as the end of the reply; end and error arrive as events of their own.
    if (count == 0) return;

    d_->progress.totalBytesRead += count;
    // Checked again on the bytes that really came, since the announced length may be missing or
    // too low. The chunk that crosses the limit is not delivered.
    if (failIfReplyTooLarge(d_->progress.totalBytesRead)) return;
    incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(count));
    d_->connection.lastActivityTime = NKIdleClock::now();
    // The body of a redirect must not reach a resumable file.
    if (d_->connection.needsRedirect && d_->connection.shouldRedirect && d_->response.allowResumeForFileDownloads)
        return;
    deliverBytes(buffer.get(), count);
}

// A limit of 0 means none, and a reply of exactly the limit passes: with 1000 set, 1000 bytes are
// accepted and 1001 fail. On true the request has already been failed, and the caller must return
// without touching the reply further.
bool NKHTTPRequest::failIfReplyTooLarge(std::uint64_t bytes) {
    const std::uint64_t limit = d_->response.maxResponseSize;
    if (limit == 0 || bytes <= limit) return false;
    cancelLoad();
    failWithError(requestError(NKResponseTooLargeErrorType,
                               format("The reply from %s is larger than the %llu bytes a reply may have",
                                      d_->description.url.wireString().c_str(), static_cast<unsigned long long>(limit))));
    return true;
}

// Each chunk goes to one place: the delegate if it takes data and still exists, otherwise the
// download file if a destination is set, otherwise memory. A delegate that has gone away makes the
// later chunks fall through to file or memory.
void NKHTTPRequest::deliverBytes(const std::uint8_t* bytes, size_t count) {
    if (d_->listeners.didReceiveDataSelector) {
        if (Ref<NKHTTPRequestDelegate> delegate = d_->listeners.delegate.lock()) {
            Ref<NKHTTPRequest> request = self<NKHTTPRequest>();
            // The bytes are copied because the caller's buffer is filled again by the next read,
            // which may happen before the main thread runs this call.
            auto call = [request, data = Data(bytes, bytes + count)] {
                // The delegate is looked up again when the call runs, since it may have been
                // cleared or destroyed while the call was queued.
                Ref<NKHTTPRequestDelegate> target = request->delegate();
                if (target && request->d_->listeners.didReceiveDataSelector)
                    request->d_->listeners.didReceiveDataSelector(*target, *request, data);
            };
            if (isMainThread()) {
                call();
            } else {
                performOnMainThread(std::move(call));
            }
            return;
        }
    }
    if (!d_->response.downloadDestinationPath.empty()) {
        // The file is opened on the first chunk and stays open until finishDownloadFile. It is
        // appended to only if a Range was asked for and the reply has a Content-Range; in the
        // other cases it is written from the start.
        if (!d_->response.fileDownloadOutputStream) {
            bool append = false;
            if (d_->response.temporaryFileDownloadPath.empty()) {
                d_->response.temporaryFileDownloadPath = makeTemporaryFile();
            } else if (d_->response.allowResumeForFileDownloads && d_->description.requestHeaders.contains("Range")) {
                if (d_->response.responseHeaders && d_->response.responseHeaders->contains("Content-Range")) {
                    append = true;
                } else {
                    // The server sent everything again.
                    incrementDownloadSizeBy(-static_cast<std::int64_t>(d_->response.partialDownloadSize));
                    // Suppose 700 bytes were held and the server sends all 1000 again: the head
                    // step added 1700 to the total, and taking 700 back leaves 1000. The size is
                    // then zeroed because "wb" empties the file.
                    d_->response.partialDownloadSize = 0;
                }
            }
            d_->response.fileDownloadOutputStream =
                std::fopen(d_->response.temporaryFileDownloadPath.c_str(), append ? "ab" : "wb");
        }
        if (!d_->response.fileDownloadOutputStream ||
            std::fwrite(bytes, 1, count, d_->response.fileDownloadOutputStream) != count) {
            Error error = requestError(NKFileManagementError, format("Failed to write to file at path '%s'",
                                                                     d_->response.temporaryFileDownloadPath.c_str()));
            error.setUnderlyingError(posixError(errno));
            cancelLoad();
            failWithError(error);
        }
        return;
    }
    if (!d_->response.rawResponseData) d_->response.rawResponseData.emplace();
    // Done for the first chunk only, and not when that chunk already holds the whole body. At most
    // 8 MiB (8 << 20 bytes) is set aside; an announced 50 MB body starts with that and grows as
    // the data comes.
    if (d_->response.rawResponseData->empty() && d_->response.contentLength > count) {
        // Room for the announced body at once, within reason: the length is the server's word.
        d_->response.rawResponseData->reserve(
            static_cast<size_t>(std::min<std::uint64_t>(d_->response.contentLength, 8 << 20)));
    }
    d_->response.rawResponseData->insert(d_->response.rawResponseData->end(), bytes, bytes + count);
}

// ---- Completion

void NKHTTPRequest::handleStreamComplete() {
    // handleNetworkEvent acts on a redirect or a challenge only once this is set, and responseData
    // keeps its inflated result only from then on.
    d_->response.downloadComplete = true;
    // A reply without a body may bring no bytes event at all, so its head is read here. That may
    // finish the request from the cache, in which case the next line leaves nothing more to do.
    if (!d_->response.responseHeaders) readResponseHeaders();
    if (d_->run.complete && d_->response.didUseCachedResponse) return;

    std::optional<Error> fileError;
    {
        std::lock_guard progress(globals().progressLock);
        // The old total is saved before the stream's final count replaces it, so that the progress
        // update sees both.
        d_->progress.lastBytesSent = d_->progress.totalBytesSent;
        if (d_->connection.readStream) d_->progress.totalBytesSent = d_->connection.readStream->bodyBytesWritten();
        d_->run.complete = true;
        updateProgressIndicators();
        // A body that goes on to a redirect or a challenge is still needed.
        if (d_->credentials.authenticationNeeded == 0 && !d_->connection.needsRedirect) removeOwnPostBodyFiles();
        // The download is moved into place before the cache is offered the response, so that a
        // cache which reads the destination finds the new file there.
        if (!d_->response.temporaryFileDownloadPath.empty()) fileError = finishDownloadFile();
        if (Ref<NKCacheDelegate> cache = downloadCache(); cache && !d_->response.didUseCachedResponse)
            cache->storeResponseForRequest(*this, d_->cache.secondsToCache);
    }
    {
        std::lock_guard pool(globals().pool.lock);
        // The record stops pointing at this request and gets its expiry time. A connection that
        // may not be reused is also marked, so that whoever picks up the record must open a new
        // one.
        if (!d_->connection.connectionCanBeReused) unscheduleReadStream();
        if (d_->connection.connectionInfo) {
            d_->connection.connectionInfo->request.reset();
            d_->connection.connectionInfo->expires = expiryAfter(d_->connection.persistentConnectionTimeoutSeconds);
            if (!d_->connection.connectionCanBeReused) d_->connection.connectionInfo->needsNewConnection = true;
        }
    }
    // After a challenge the stream is left in place for the credentials step that
    // handleNetworkEvent runs next. In the other cases it is let go, a redirect's included.
    if (d_->credentials.authenticationNeeded == 0) destroyReadStream();

    // Only a final reply ends the request. After a redirect or a challenge nothing is reported
    // here, as handleNetworkEvent goes on with the next exchange.
    if (!d_->connection.needsRedirect && d_->credentials.authenticationNeeded == 0 &&
        !d_->response.didUseCachedResponse) {
        // A file error found above takes precedence. For a download to a file this check has no
        // body in memory to look at and reports nothing.
        if (!fileError) fileError = checkResponseInflates();
        if (fileError) {
            failWithError(*fileError);
        } else {
            requestFinished();
        }
        markAsFinished();
    } else if (d_->credentials.authenticationNeeded != 0) {
        // Waiting for credentials is not a stalled transfer, so the status timer is taken away
        // meanwhile.
        setStatusTimer(nullptr);
    }
}

std::optional<Error> NKHTTPRequest::finishDownloadFile() {
    if (d_->response.fileDownloadOutputStream) {
        // Closing comes first because the last bytes may still sit in the stream's buffer; the
        // file has to be whole before it is inflated or renamed.
        std::fclose(d_->response.fileDownloadOutputStream);
        d_->response.fileDownloadOutputStream = nullptr;
    }
    // The temporary file then holds the partial download and not the redirect's body, which
    // handleBytesAvailable dropped. It stays for the request to the new address.
    if (d_->connection.shouldRedirect && d_->connection.needsRedirect && d_->response.allowResumeForFileDownloads)
        return std::nullopt;
    if (isResponseCompressed()) {
        // A compressed download is inflated straight into the destination, and the temporary file
        // is removed whether that worked or not.
        int result =
            uncompressZippedDataFromFile(d_->response.temporaryFileDownloadPath, d_->response.downloadDestinationPath);
        std::optional<Error> error;
        if (result != 0)
            error = requestError(NKFileManagementError,
                                 format("Decompression of %s failed with code %hi",
                                        d_->response.temporaryFileDownloadPath.c_str(), static_cast<short>(result)));
        removeTemporaryDownloadFile();
        return error;
    }
    // The new file takes the earlier one's place in one step, so the
    // destination never goes missing and a failure leaves it as it was.
    const std::string& temporary = d_->response.temporaryFileDownloadPath;
    const std::string& destination = d_->response.downloadDestinationPath;
    // From here on 0 means success and anything else is an errno value. It is saved at once, since
    // later calls may change errno.
    int failure = ::rename(temporary.c_str(), destination.c_str()) == 0 ? 0 : errno;
    if (failure == EXDEV) {
        // Another file system: a copy beside the destination first.
        errno = 0;
        // A failure that leaves errno at 0 is turned into EIO, because 0 would read as success.
        // The temporary file is removed only after the copy has succeeded; unlike a rename, a copy
        // leaves it behind.
        failure = detail::writeThenReplace(temporary, destination, detail::copyStream) == 0 ? 0 : (errno ? errno : EIO);
        if (!failure) ::unlink(temporary.c_str());
    }
    if (failure) {
        // Something at the destination that cannot be replaced (a folder)
        // is named as such.
        Error error = FileManager::fileExists(destination) && !detail::isRegularFile(destination)
                          ? requestError(NKFileManagementError,
                                         format("Unable to remove file at path '%s'", destination.c_str()))
                          : requestError(NKFileManagementError, format("Failed to move file from '%s' to '%s'",
                                                                       temporary.c_str(), destination.c_str()));
        error.setUnderlyingError(posixError(failure));
        return error;
    }
    // Clearing the path shows that no temporary file is left to remove or resume. The local name
    // temporary refers to this same string, so it must not be used after this line; on failure the
    // path stays.
    d_->response.temporaryFileDownloadPath.clear();
    return std::nullopt;
}

// Inflating before success is reported turns a damaged body into a failure instead of a finished
// request with no data. The result is kept for responseData, and inflationFailed spares it a
// second try.
std::optional<Error> NKHTTPRequest::checkResponseInflates() {
    if (!isResponseCompressed() || !d_->response.rawResponseData || d_->response.rawResponseData->empty())
        return std::nullopt;
    int code = 0;
    std::optional<Data> inflated = inflateData(*d_->response.rawResponseData, &code);
    if (!inflated) {
        d_->response.inflationFailed = true;
        return requestError(NKFileManagementError, format("Decompression of the response from %s failed with code %d",
                                                          d_->description.url.wireString().c_str(), code));
    }
    d_->response.inflatedResponseData = std::move(inflated);
    return std::nullopt;
}

// ---- Errors

void NKHTTPRequest::handleStreamError() {
    // The error is copied out here, before cancelLoad, because it is still needed afterwards for
    // the message and as the underlying cause.
    std::optional<Error> cause = d_->connection.readStream ? d_->connection.readStream->error() : std::nullopt;
    bool lost = cause && cause->domain() == HTTPStreamErrorDomain &&
                cause->code() == static_cast<int>(HTTPStreamErrorKind::ConnectionLost);
    // Only a connection an earlier exchange left open can have died unseen
    // before this one; once a byte of the reply came, the server had the
    // request and sending it again could do its work twice.
    const HTTPStream* stream = d_->connection.readStream.get();
    if (stream) d_->connection.sendsWithoutReply += stream->timesSent();
    // One new attempt is allowed. The first loss on a reused connection with no reply bytes may be
    // retried; a second finds retryCount at 1 and fails. The answer is worked out before
    // cancelLoad, after which the raw stream pointer must not be used.
    bool mayRetry = lost && !d_->run.error && d_->connection.retryCount == 0 &&
                    d_->connection.shouldResendOnConnectionLoss && d_->connection.sendsLeft() > 0 && stream &&
                    stream->connectionWasReused() && !stream->receivedReplyBytes();
    // The body file stays for the new attempt.
    cancelLoad(mayRetry);
    // An error already recorded means the failure has been dealt with, so a stream error that
    // follows it is not reported again.
    if (!d_->run.error) {
        // A retry that has begun returns at once: the request is running again, and the status
        // check below belongs to a failed one.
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
    if (d_->connection.retryCount != 0) return false;
    {
        std::lock_guard pool(globals().pool.lock);
        if (d_->connection.connectionInfo) {
            d_->connection.connectionInfo->request.reset();
            // The lost connection's record leaves the pool, so that startRequest cannot be given
            // the same one again.
            std::erase(globals().pool.records, d_->connection.connectionInfo);
        }
        d_->connection.connectionInfo.reset();
    }
    // Counted before the start, so that a failure during startRequest already finds the retry used
    // up.
    ++d_->connection.retryCount;
    startRequest();
    return true;
}

// Connection cleanup comes first and happens even for a cancelled request or a repeated error.
// Reporting comes after it and happens once: the first error stays and later ones are ignored.
void NKHTTPRequest::failWithError(const Error& error) {
    d_->run.complete = true;
    // These two errors say nothing against the connection itself, so its record and stream are
    // kept. Any other error drops both.
    if (error.code() != NKAuthenticationErrorType && error.code() != NKTooMuchRedirectionErrorType) {
        {
            std::lock_guard pool(globals().pool.lock);
            if (d_->connection.connectionInfo) {
                d_->connection.connectionInfo->request.reset();
                std::erase(globals().pool.records, d_->connection.connectionInfo);
            }
        }
        destroyReadStream();
    }
    if (d_->connection.connectionCanBeReused && d_->connection.connectionInfo) {
        std::lock_guard pool(globals().pool.lock);
        d_->connection.connectionInfo->expires = expiryAfter(d_->connection.persistentConnectionTimeoutSeconds);
    }
    if (isCancelled() || d_->run.error) return;
    // If the cache can answer, the request has finished successfully by the time this returns, so
    // no error may be recorded.
    if (downloadCache() && d_->cache.cachePolicy == NKFallbackToCacheIfLoadFailsCachePolicy && useDataFromCache())
        return;

    d_->run.error = error;
    if (Ref<NKHTTPRequest> main = mainRequest()) {
        // A main request reports in place of this one. Its lock is taken while the event handlers
        // still hold this request's own, so code that needs both must take them in the same order.
        std::lock_guard mainLock(main->d_->run.lock);
        main->d_->run.error = error;
        main->reportFailure();
    } else {
        reportFailure();
    }
    if (d_->run.inProgress) {
        // markAsFinished may release the last outside reference, and not every caller is sure to
        // hold one.
        Ref<NKHTTPRequest> keepAlive = self<NKHTTPRequest>();
        markAsFinished();
    }
}

// ---- The download cache

bool NKHTTPRequest::useDataFromCache() {
    // True means the request has been finished from the cache, listeners told included, so the
    // caller must stop at once. False means that nothing has been answered, and the load or the
    // failure goes on.
    Ref<NKCacheDelegate> cache = downloadCache();
    if (!cache) return false;
    std::optional<HTTPHeaders> headers = cache->cachedHeadersForRequest(*this);
    std::string dataPath = cache->pathToCachedResponseDataForRequest(*this);
    if (!headers || dataPath.empty()) return false;
    // Under this policy a stale entry is removed and the reply now arriving is used instead. The
    // fallback policy skips the test, since old data is better than a failure there.
    if (d_->cache.cachePolicy == NKReloadIfDifferentCachePolicy && !cache->isCachedDataCurrentForRequest(*this)) {
        cache->removeCachedDataForRequest(*this);
        return false;
    }
    d_->response.responseStatusCode = 200;
    d_->response.didUseCachedResponse = true;

    Ref<NKHTTPRequest> main = mainRequest();
    // The answer goes to the main request when there is one; the cache is still asked about this
    // one.
    NKHTTPRequest& target = main ? *main : *this;
    target.d_->response.responseHeaders = *headers;
    if (!target.d_->response.downloadDestinationPath.empty()) {
        // The destination is pointed at the cached file and nothing is copied, so afterwards the
        // path may differ from the one the caller set.
        target.d_->response.downloadDestinationPath = dataPath;
    } else {
        target.d_->response.rawResponseData = cache->cachedResponseDataForRequest(*this).value_or(Data());
    }
    // A cached entry without a length counts as 0 bytes. The same number serves as expected size
    // and as bytes read, which makes the progress complete.
    std::uint64_t length = std::strtoull(headers->value("Content-Length").value_or("0").c_str(), nullptr, 10);
    target.d_->response.contentLength = length;
    target.d_->progress.totalBytesRead = length;
    target.parseStringEncodingFromHeaders();
    target.d_->response.responseCookies = HTTPCookie::cookiesFromHeaders(*headers, d_->description.url);
    // The end state is set before the indicators and listeners are told, so that whoever asks
    // during those calls sees a finished request.
    target.d_->run.complete = true;
    target.d_->response.downloadComplete = true;
    target.d_->response.didUseCachedResponse = true;
    target.d_->response.responseStatusCode = 200;
    target.updateProgressIndicators();
    target.requestFinished();
    target.markAsFinished();
    if (main) markAsFinished();
    return true;
}

// ---- The body for callers

bool NKHTTPRequest::isResponseCompressed() const {
    std::lock_guard lock(d_->run.lock);
    if (!d_->response.responseHeaders) return false;
    // A search and not a comparison, so "x-gzip" and lists that contain gzip match too. Other
    // encodings, such as "deflate", are handed over as received.
    return lowercase(d_->response.responseHeaders->value("Content-Encoding").value_or("")).find("gzip") !=
           std::string::npos;
}

std::optional<Data> NKHTTPRequest::responseData() const {
    std::lock_guard lock(d_->run.lock);
    // The method is const but may still store the inflated body or the failure in the shared
    // state, so the lock matters for readers too.
    RequestResponse& response = d_->response;
    if (!response.rawResponseData) return std::nullopt;
    if (!isResponseCompressed()) return *response.rawResponseData;
    if (response.inflatedResponseData) return *response.inflatedResponseData;
    if (response.inflationFailed) return std::nullopt;
    // Reached while the body is still arriving, or when completion has not inflated it. A partial
    // body is inflated afresh on each call, because more of it may follow.
    std::optional<Data> inflated = uncompressZippedData(*response.rawResponseData);
    // A whole body inflates once: the answer, either way, is kept.
    if (response.downloadComplete) {
        if (inflated) {
            response.inflatedResponseData = inflated;
        } else {
            response.inflationFailed = true;
        }
    }
    return inflated;
}

std::optional<std::string> NKHTTPRequest::responseString() const {
    std::lock_guard lock(d_->run.lock);
    const RequestResponse& response = d_->response;
    // Decoded from the body held, not from a copy of it: the main loop reads
    // replies of tens of megabytes this way, and each copy is as dear as
    // the decoding.
    const Data* held = nullptr;
    if (response.rawResponseData)
        held = !isResponseCompressed() ? &*response.rawResponseData
               : response.inflatedResponseData ? &*response.inflatedResponseData
                                               : nullptr;
    // The pointer leads into the request's own buffers, so the lock must be held until decoding is
    // done; without it the network thread could move them by appending.
    if (held) return decodeString(held->data(), held->size(), response.responseEncoding);
    // Only a compressed body with no inflated copy yet gets here. responseData inflates it, or
    // returns none if that failed before.
    std::optional<Data> data = responseData();
    if (!data) return std::nullopt;
    return decodeString(data->data(), data->size(), response.responseEncoding);
}

} // namespace zd
