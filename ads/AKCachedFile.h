// AKCachedFile: a local copy of one remote text file, kept current with a
// conditional GET.
//
// The ad loading keeps its core script and each ad page this way. validate()
// asks the server with "If-Modified-Since" set to the copy's time: 304
// keeps the copy, 200 replaces it and takes the reply's "Last-Modified" as
// its time. The download runs on the current run loop; the owner hears the
// outcome through its delegate (never owned). The copy lives in the caches
// folder as <host>/<hash of the URL>, the host reduced to letters, digits,
// "-" and ".", so no URL can choose a path outside that folder; the file
// records its URL, and a copy made for another URL counts as none.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"
#include "platform/net/URLConnection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class AKCachedFile;

class AKCachedFileDelegate {
public:
    virtual ~AKCachedFileDelegate() = default;
    // The copy is current: confirmed by 304 or freshly written.
    virtual void cachedFileDownloadDidEnd(AKCachedFile&) {}
    // Any failure; no error for an HTTP status other than 200 and 304.
    virtual void cachedFileDownloadDidFail(AKCachedFile&, const std::optional<Error>&) {}
    // nullopt allows the redirect, an error refuses it (and fails the download).
    virtual std::optional<Error> cachedFileShouldRedirectToURL(AKCachedFile&, const URL&) { return std::nullopt; }
};

class AKCachedFile : public Object, public URLConnectionDelegate {
public:
    // A script or an ad page is text of kilobytes: a reply past this fails
    // (NSURLErrorDataLengthExceedsMaximum), and so does a download that
    // takes longer than MaxDownloadSeconds (NSURLErrorTimedOut), however
    // steadily its bytes come.
    static constexpr size_t MaxFileBytes = 4 << 20;
    static constexpr double MaxDownloadSeconds = 120;

    AKCachedFile(Weak<AKCachedFileDelegate> delegate, URL sourceURL);
    ~AKCachedFile() override;

    // Starts a download unless one is running.
    void validate() { beginFetch(false); }
    // The same with "unique=<now>" added to the query.
    void validateWithCacheBuster() { beginFetch(true); }
    // Stops a running download without telling the delegate.
    void cancel() { cleanUpConnection(); }
    // Stops a running download and deletes the copy.
    void invalidate();

    bool hasContent() const;
    // The copy as UTF-8 text.
    std::optional<std::string> content() const;
    // The copy's time as an HTTP date, or nullopt without a copy.
    std::optional<std::string> fileModificationDate() const;

    const std::string& filePath() const;
    const URL& sourceURL() const { return sourceURL_; }
    const URL& httpDestinationURL() const { return httpDestinationURL_; }
    std::int32_t httpStatusCode() const { return httpStatusCode_; }
    const std::optional<HTTPHeaders>& httpHeaders() const { return httpHeaders_; }
    Weak<AKCachedFileDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<AKCachedFileDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isDownloading() const { return connection_ != nullptr; }

    std::string description() const;

    // The folder name a host gets: letters, digits, "-" and "." only, no
    // "..", never empty.
    static std::string safeHostName(std::string_view host);

    // URLConnectionDelegate
    std::optional<URLRequest> connectionWillSendRequest(URLConnection&, URLRequest request,
                                                        const HTTPURLResponse& redirect) override;
    void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& response) override;
    void connectionDidReceiveData(URLConnection&, std::span<const std::uint8_t> bytes) override;
    void connectionDidFinishLoading(URLConnection&) override;
    void connectionDidFailWithError(URLConnection&, const Error& error) override;

private:
    void beginFetch(bool cacheBuster);
    void cleanUpConnection();
    void fail(const std::optional<Error>& error);
    // The body of the file after the line that records the URL; nullopt
    // when there is no file or it belongs to another URL.
    std::optional<std::string> readCopy() const;

    Weak<AKCachedFileDelegate> delegate_;
    URL sourceURL_;
    mutable std::optional<std::string> filePath_;
    Ref<URLConnection> connection_;
    std::string receivedData_;
    std::optional<Date> receivedModificationDate_;
    URL httpDestinationURL_;
    std::int32_t httpStatusCode_ = 0;
    std::optional<HTTPHeaders> httpHeaders_;
};

} // namespace zd
