/*
 * Keeps a copy of one URL's content on disk and renews it over HTTP. beginFetch makes the request
 * conditional when a copy exists; the connection's callbacks then either collect a new body in
 * memory and write it out at the end, or leave the copy as it is on a 304. One fetch runs at a
 * time. The connection is dropped before the delegate hears of the end or a failure, so the
 * delegate can begin another fetch from that callback.
 */
#include "ads/AKCachedFile.h"

#include "ads/AKNetworkUtilities.h"
#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <cctype>

namespace zd {

namespace {

// FNV-1a: stable across runs and builds, which the file names need.
std::uint32_t hashOf(std::string_view text) {
    // The multiplication is meant to wrap at 32 bits. Reading the text as unsigned char gives
    // bytes above 127 the same hash whether or not plain char is signed.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

// httpDestinationURL_ starts from the member because the parameter has been moved from by then,
// which requires sourceURL_ to be declared before it.
AKCachedFile::AKCachedFile(Weak<AKCachedFileDelegate> delegate, URL sourceURL)
    : delegate_(std::move(delegate)), sourceURL_(std::move(sourceURL)), httpDestinationURL_(sourceURL_) {}

AKCachedFile::~AKCachedFile() {
    // Cleared first, so nothing that cancelling sets off can reach the delegate with a
    // half-destroyed file.
    delegate_.reset();
    cleanUpConnection();
}

// Keeps letters, digits, hyphens and single inner dots, so "A_b..C." becomes "ab.c". The result
// has no slash and is never "..", which makes it one folder name below the caches directory. A
// host with nothing left gets a fixed name.
std::string AKCachedFile::safeHostName(std::string_view host) {
    std::string name;
    for (unsigned char c : host) {
        if (std::isalnum(c) || c == '-') name += static_cast<char>(std::tolower(c));
        else if (c == '.' && !name.empty() && name.back() != '.') name += '.';
    }
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name.empty() ? "unnamed-host" : name;
}

const std::string& AKCachedFile::filePath() const {
    if (!filePath_) {
        const std::string folder = Paths::join(Paths::cachesDirectory(), safeHostName(sourceURL_.host()));
        filePath_ = Paths::join(folder, format("%x", hashOf(sourceURL_.absoluteString())));
    }
    return *filePath_;
}

std::optional<std::string> AKCachedFile::readCopy() const {
    std::optional<Data> bytes = FileManager::contentsOfFile(filePath());
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    const size_t newline = text.find('\n');
    // Two URLs of one host can share a 32-bit hash and so a file. Comparing the first line makes
    // the other URL's copy count as none, as does a file without a line break.
    if (newline == std::string::npos || std::string_view(text).substr(0, newline) != sourceURL_.absoluteString())
        return std::nullopt;
    return text.substr(newline + 1);
}

bool AKCachedFile::hasContent() const { return readCopy().has_value(); }

std::optional<std::string> AKCachedFile::content() const {
    std::optional<std::string> text = readCopy();
    // A copy that is not UTF-8 gives no content here, although hasContent() reports it as present.
    if (text && !detail::isValidUTF8(*text)) return std::nullopt;
    return text;
}

std::optional<std::string> AKCachedFile::fileModificationDate() const {
    // A date taken from another URL's copy could bring a 304 with nothing usable on disk, so the
    // copy is checked first.
    if (!hasContent()) return std::nullopt;
    std::optional<Date> date = FileManager::modificationDate(filePath());
    if (!date) return std::nullopt;
    return DateFormat::rfc1123(*date);
}

void AKCachedFile::invalidate() {
    // Stops a running download first, as it could otherwise write the file again after the
    // removal.
    cleanUpConnection();
    FileManager::removeItem(filePath());
}

void AKCachedFile::beginFetch(bool cacheBuster) {
    // A call during a fetch changes nothing; the running one goes on and reports to the delegate.
    if (connection_) return;
    std::optional<URL> url = sourceURL_;
    // The extra parameter goes into the request alone. The file's name and first line still come
    // from sourceURL_, so the copy is found again.
    if (cacheBuster)
        url = URL::parse(AKNetworkUtilities::appendQueryKey("unique", format("%.0f", Clock::now().seconds), sourceURL_));
    if (!url || url->isEmpty()) {
        fail(std::nullopt);
        return;
    }
    URLRequest request;
    request.url = *url;
    request.shouldHandleCookies = true;
    request.deadlineInterval = MaxDownloadSeconds;
    if (const std::string& agent = AKNetworkUtilities::userAgentString(); !agent.empty())
        request.headers.set("User-Agent", agent);
    if (std::optional<std::string> date = fileModificationDate()) request.headers.set("If-Modified-Since", *date);
    httpDestinationURL_ = *url;
    receivedData_.clear();
    receivedModificationDate_.reset();
    // Stored before start(), so that a callback arriving at once finds a connection to clean up.
    connection_ = make<URLConnection>(std::move(request), Weak<URLConnectionDelegate>(self<AKCachedFile>()));
    connection_->start();
}

void AKCachedFile::cleanUpConnection() {
    if (connection_) connection_->cancel();
    connection_.reset();
    receivedData_.clear();
    // clear() alone would keep the capacity of a body that may have been large.
    receivedData_.shrink_to_fit();
    receivedModificationDate_.reset();
}

void AKCachedFile::fail(const std::optional<Error>& error) {
    cleanUpConnection();
    if (auto delegate = delegate_.lock()) delegate->cachedFileDownloadDidFail(*this, error);
}

// The connection holds this file through its delegate link while it calls
// back, and itself while it runs, so a delegate may let go of the file from
// any of its callbacks.
std::optional<URLRequest> AKCachedFile::connectionWillSendRequest(URLConnection&, URLRequest request,
                                                                  const HTTPURLResponse& redirect) {
    httpDestinationURL_ = request.url;
    httpHeaders_ = redirect.allHeaderFields();
    if (auto delegate = delegate_.lock()) {
        // An error returned by the delegate refuses the redirect: the fetch ends with that error,
        // and returning nullopt gives the connection no request to follow.
        if (std::optional<Error> refusal = delegate->cachedFileShouldRedirectToURL(*this, request.url)) {
            cleanUpConnection();
            if (auto current = delegate_.lock()) current->cachedFileDownloadDidFail(*this, refusal);
            return std::nullopt;
        }
    }
    return request;
}

void AKCachedFile::connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& response) {
    httpStatusCode_ = response->statusCode();
    httpHeaders_ = response->allHeaderFields();
    receivedData_.clear();
    // An announced length over the limit fails before any body is collected. An unknown or
    // understated one is caught while the data arrives.
    if (httpStatusCode_ == 200 && response->expectedContentLength() > static_cast<std::int64_t>(MaxFileBytes)) {
        fail(Error::withDescription(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum, "the file is too large"));
    } else if (httpStatusCode_ == 200) {
        const std::optional<std::string> lastModified = response->valueForHTTPHeaderField("Last-Modified");
        // Without a readable date this stays empty, and the new file keeps the time it was
        // written.
        receivedModificationDate_ = lastModified ? DateFormat::parseRFC1123(*lastModified) : std::nullopt;
    } else if (httpStatusCode_ == 304) {
        // Not modified: the copy on disk stands, and the delegate hears the same ending as after a
        // download.
        cleanUpConnection();
        if (auto delegate = delegate_.lock()) delegate->cachedFileDownloadDidEnd(*this);
    } else {
        // Other statuses carry no error object; httpStatusCode_ still tells which one came.
        fail(std::nullopt);
    }
}

void AKCachedFile::connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t> bytes) {
    // Tested before appending, so receivedData_ never exceeds MaxFileBytes; a body of exactly that
    // size is accepted.
    if (receivedData_.size() + bytes.size() > MaxFileBytes) {
        fail(Error::withDescription(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum, "the file is too large"));
        return;
    }
    receivedData_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void AKCachedFile::connectionDidFinishLoading(URLConnection&) {
    const std::string path = filePath();
    Error error("", 0);
    // The first line records the URL the copy was made for.
    const std::string file = sourceURL_.absoluteString() + "\n" + receivedData_;
    // A folder that cannot be made skips the write, and either failure fills error for the
    // delegate. Mode 0600 lets only the owner read and write the file.
    if (!FileManager::createDirectory(Paths::deletingLastComponent(path), true, &error) ||
        !FileManager::writeAtomically(path, file, 0600, &error)) {
        fail(error);
        return;
    }
    // Stamping the file with the server's date makes the next If-Modified-Since repeat that date
    // instead of this device's clock.
    if (receivedModificationDate_) {
        // Whole seconds, as the date was sent.
        FileManager::setModificationDate(path, *receivedModificationDate_);
    }
    // Has to follow the write and the date, since it clears both the body and
    // receivedModificationDate_.
    cleanUpConnection();
    if (auto delegate = delegate_.lock()) delegate->cachedFileDownloadDidEnd(*this);
}

void AKCachedFile::connectionDidFailWithError(URLConnection&, const Error& error) {
    fail(error);
}

std::string AKCachedFile::description() const {
    return format("<AKCachedFile: %p> HTTP code: %i\n\turl: %s\n\tfile: %s", static_cast<const void*>(this),
                  httpStatusCode_, sourceURL_.absoluteString().c_str(), filePath().c_str());
}

} // namespace zd
