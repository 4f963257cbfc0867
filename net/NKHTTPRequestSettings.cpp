// The request's plain settings and readings, kept in its state's parts.
#include "net/NKHTTPRequest.h"

#include "net/detail/RequestState.h"

#include <algorithm>
#include <unistd.h>

namespace zd {

using namespace detail;

namespace detail {

// Runs when the body part of the state is destroyed, and cleans up in a fixed order: first the
// open stream, then the files on disk. The two files follow different rules, the plain body file
// needing a flag as well as a path before it is removed.
RequestBody::~RequestBody() {
    // fclose must not be given a null pointer, hence the test. Closing comes before the unlink
    // below so that no stream is still writing to a file that has lost its name.
    if (postBodyWriteStream) std::fclose(postBodyWriteStream);
    // Both conditions matter, because a path on its own may name a file that belongs to the
    // caller. With the path set and the flag false the file stays on disk; with the flag true it
    // is deleted. The result of unlink is ignored, so a file that is already gone causes no
    // trouble.
    if (didCreateTemporaryPostDataFile && !postBodyFilePath.empty()) ::unlink(postBodyFilePath.c_str());
    // No flag goes with this path: being non-empty is enough for the file to be deleted. Store
    // here only the name of a file that the request may remove.
    if (!compressedPostBodyFilePath.empty()) ::unlink(compressedPostBodyFilePath.c_str());
}

// Closes the download stream and then decides whether the partial file survives. The path in
// downloadDestinationPath is not touched.
RequestResponse::~RequestResponse() {
    // Closing flushes the bytes still held in the stdio buffer, so a partial file that is kept for
    // a later resume contains everything written to it.
    if (fileDownloadOutputStream) std::fclose(fileDownloadOutputStream);
    // The partial file is kept only when resuming is allowed, since a later attempt can then
    // continue from it. The flag is read at this moment, so its last value decides.
    if (!temporaryFileDownloadPath.empty() && !allowResumeForFileDownloads) ::unlink(temporaryFileDownloadPath.c_str());
}

} // namespace detail

// This flag and the two below are loaded one at a time without the run lock. Two calls in a row
// are therefore no joint snapshot; code that has to act on several of them together holds
// cancelledLock().
bool NKHTTPRequest::isCancelled() const { return d_->run.cancelled.load(); }
bool NKHTTPRequest::inProgress() const { return d_->run.inProgress.load(); }
bool NKHTTPRequest::complete() const { return d_->run.complete.load(); }
// Hands out a reference into the request's own state, as the other getters returning const
// references do. It must not outlive the request, and a later setter call changes what it shows.
const URL& NKHTTPRequest::url() const { return d_->description.url; }
// Replaces the current address only. originalURL and the haveBuiltRequestHeaders flag keep their
// values.
void NKHTTPRequest::setURL(URL url) { d_->description.url = std::move(url); }
const URL& NKHTTPRequest::originalURL() const { return d_->description.originalURL; }
const std::string& NKHTTPRequest::requestMethod() const { return d_->description.requestMethod; }
// The text is stored as given, with no check and no change of case.
void NKHTTPRequest::setRequestMethod(std::string method) { d_->description.requestMethod = std::move(method); }
const HTTPHeaders& NKHTTPRequest::requestHeaders() const { return d_->description.requestHeaders; }
// Replaces the whole set instead of merging, so headers added earlier are lost unless the caller
// copies them into the new set first.
void NKHTTPRequest::setRequestHeaders(HTTPHeaders headers) { d_->description.requestHeaders = std::move(headers); }
const std::vector<HTTPCookie>& NKHTTPRequest::requestCookies() const { return d_->description.requestCookies; }
// Replaces the full list too; an empty vector removes the cookies set before.
void NKHTTPRequest::setRequestCookies(std::vector<HTTPCookie> cookies) {
    d_->description.requestCookies = std::move(cookies);
}
// The caller gets shared ownership of the same Data object, not a copy, so a change made through
// one pointer is seen through the other.
std::shared_ptr<Data> NKHTTPRequest::postBody() const { return d_->body.postBody; }
// Swaps the pointer and nothing more: postLength and haveBuiltPostBody are separate fields and
// keep their old values until set themselves.
void NKHTTPRequest::setPostBody(std::shared_ptr<Data> body) { d_->body.postBody = std::move(body); }
// Shares the compressed bytes as const, so callers can hold on to them but not alter them through
// this pointer.
std::shared_ptr<const Data> NKHTTPRequest::compressedPostBody() const { return d_->body.compressedPostBody; }
bool NKHTTPRequest::shouldStreamPostDataFromDisk() const { return d_->body.shouldStreamPostDataFromDisk; }
void NKHTTPRequest::setShouldStreamPostDataFromDisk(bool v) { d_->body.shouldStreamPostDataFromDisk = v; }
const std::string& NKHTTPRequest::postBodyFilePath() const { return d_->body.postBodyFilePath; }
// Setting a path does not by itself make the file the request's to delete;
// didCreateTemporaryPostDataFile does that. The file named by an earlier path is not removed here,
// and the destructor knows only the latest one.
void NKHTTPRequest::setPostBodyFilePath(std::string path) { d_->body.postBodyFilePath = std::move(path); }
const std::string& NKHTTPRequest::compressedPostBodyFilePath() const { return d_->body.compressedPostBodyFilePath; }
bool NKHTTPRequest::didCreateTemporaryPostDataFile() const { return d_->body.didCreateTemporaryPostDataFile; }
// Passing true hands the file at postBodyFilePath over to the request, whose body destructor then
// unlinks it. Leave it false for a file that must outlive the request.
void NKHTTPRequest::setDidCreateTemporaryPostDataFile(bool v) { d_->body.didCreateTemporaryPostDataFile = v; }
std::uint64_t NKHTTPRequest::postLength() const { return d_->body.postLength; }
// The status checks rely on this number: at 0 they collect no upload counts and apply the plain
// idle limit without the allowance for a first buffer.
void NKHTTPRequest::setPostLength(std::uint64_t length) { d_->body.postLength = length; }
bool NKHTTPRequest::haveBuiltPostBody() const { return d_->body.haveBuiltPostBody; }
void NKHTTPRequest::setHaveBuiltPostBody(bool v) { d_->body.haveBuiltPostBody = v; }
bool NKHTTPRequest::haveBuiltRequestHeaders() const { return d_->description.haveBuiltRequestHeaders; }
// Changes the marker alone; headers that are already stored are neither cleared nor rebuilt by
// this call.
void NKHTTPRequest::setHaveBuiltRequestHeaders(bool v) { d_->description.haveBuiltRequestHeaders = v; }
bool NKHTTPRequest::shouldCompressRequestBody() const { return d_->body.shouldCompressRequestBody; }
void NKHTTPRequest::setShouldCompressRequestBody(bool v) { d_->body.shouldCompressRequestBody = v; }
bool NKHTTPRequest::allowCompressedResponse() const { return d_->response.allowCompressedResponse; }
void NKHTTPRequest::setAllowCompressedResponse(bool v) { d_->response.allowCompressedResponse = v; }
bool NKHTTPRequest::useHTTPVersionOne() const { return d_->connection.useHTTPVersionOne; }
void NKHTTPRequest::setUseHTTPVersionOne(bool v) { d_->connection.useHTTPVersionOne = v; }
const Value& NKHTTPRequest::userInfo() const { return d_->description.userInfo; }
void NKHTTPRequest::setUserInfo(Value info) { d_->description.userInfo = std::move(info); }
std::uint64_t NKHTTPRequest::requestID() const { return d_->description.requestID; }
// The link to the main request is weak, so a twin does not keep it alive. The result is null for a
// request without a main one and also once the main one has been destroyed, so callers must test
// it.
Ref<NKHTTPRequest> NKHTTPRequest::mainRequest() const { return d_->description.mainRequest.lock(); }
const std::string& NKHTTPRequest::runLoopMode() const { return d_->description.runLoopMode; }
void NKHTTPRequest::setRunLoopMode(std::string mode) { d_->description.runLoopMode = std::move(mode); }
const std::string& NKHTTPRequest::username() const { return d_->credentials.username; }
void NKHTTPRequest::setUsername(std::string v) { d_->credentials.username = std::move(v); }
const std::string& NKHTTPRequest::password() const { return d_->credentials.password; }
void NKHTTPRequest::setPassword(std::string v) { d_->credentials.password = std::move(v); }
const std::string& NKHTTPRequest::domain() const { return d_->credentials.domain; }
void NKHTTPRequest::setDomain(std::string v) { d_->credentials.domain = std::move(v); }
const std::string& NKHTTPRequest::proxyUsername() const { return d_->credentials.proxyUsername; }
void NKHTTPRequest::setProxyUsername(std::string v) { d_->credentials.proxyUsername = std::move(v); }
const std::string& NKHTTPRequest::proxyPassword() const { return d_->credentials.proxyPassword; }
void NKHTTPRequest::setProxyPassword(std::string v) { d_->credentials.proxyPassword = std::move(v); }
const std::string& NKHTTPRequest::proxyDomain() const { return d_->credentials.proxyDomain; }
void NKHTTPRequest::setProxyDomain(std::string v) { d_->credentials.proxyDomain = std::move(v); }
const std::string& NKHTTPRequest::proxyHost() const { return d_->credentials.proxyHost; }
void NKHTTPRequest::setProxyHost(std::string v) { d_->credentials.proxyHost = std::move(v); }
int NKHTTPRequest::proxyPort() const { return d_->credentials.proxyPort; }
// The number is stored without a range check, independently of the host and type.
void NKHTTPRequest::setProxyPort(int v) { d_->credentials.proxyPort = v; }
const std::string& NKHTTPRequest::proxyType() const { return d_->credentials.proxyType; }
void NKHTTPRequest::setProxyType(std::string v) { d_->credentials.proxyType = std::move(v); }
const URL& NKHTTPRequest::PACurl() const { return d_->credentials.PACurl; }
void NKHTTPRequest::setPACurl(URL v) { d_->credentials.PACurl = std::move(v); }
bool NKHTTPRequest::useKeychainPersistence() const { return d_->credentials.useKeychainPersistence; }
void NKHTTPRequest::setUseKeychainPersistence(bool v) { d_->credentials.useKeychainPersistence = v; }
bool NKHTTPRequest::useSessionPersistence() const { return d_->credentials.useSessionPersistence; }
void NKHTTPRequest::setUseSessionPersistence(bool v) { d_->credentials.useSessionPersistence = v; }
bool NKHTTPRequest::useCookiePersistence() const { return d_->description.useCookiePersistence; }
void NKHTTPRequest::setUseCookiePersistence(bool v) { d_->description.useCookiePersistence = v; }
bool NKHTTPRequest::shouldPresentCredentialsBeforeChallenge() const {
    return d_->credentials.shouldPresentCredentialsBeforeChallenge;
}
void NKHTTPRequest::setShouldPresentCredentialsBeforeChallenge(bool v) {
    d_->credentials.shouldPresentCredentialsBeforeChallenge = v;
}
bool NKHTTPRequest::shouldPresentAuthenticationDialog() const {
    return d_->credentials.shouldPresentAuthenticationDialog;
}
void NKHTTPRequest::setShouldPresentAuthenticationDialog(bool v) {
    d_->credentials.shouldPresentAuthenticationDialog = v;
}
bool NKHTTPRequest::shouldPresentProxyAuthenticationDialog() const {
    return d_->credentials.shouldPresentProxyAuthenticationDialog;
}
void NKHTTPRequest::setShouldPresentProxyAuthenticationDialog(bool v) {
    d_->credentials.shouldPresentProxyAuthenticationDialog = v;
}
const std::string& NKHTTPRequest::authenticationScheme() const { return d_->credentials.authenticationScheme; }
const std::string& NKHTTPRequest::authenticationRealm() const { return d_->credentials.authenticationRealm; }
const std::string& NKHTTPRequest::proxyAuthenticationScheme() const {
    return d_->credentials.proxyAuthenticationScheme;
}
const std::string& NKHTTPRequest::proxyAuthenticationRealm() const { return d_->credentials.proxyAuthenticationRealm; }
const Value& NKHTTPRequest::requestCredentials() const { return d_->credentials.requestCredentials; }
void NKHTTPRequest::setRequestCredentials(Value v) { d_->credentials.requestCredentials = std::move(v); }
const Value& NKHTTPRequest::proxyCredentials() const { return d_->credentials.proxyCredentials; }
void NKHTTPRequest::setProxyCredentials(Value v) { d_->credentials.proxyCredentials = std::move(v); }
// Together with the proxy count below this is a reading only, with no setter beside it.
int NKHTTPRequest::authenticationRetryCount() const { return d_->credentials.authenticationRetryCount; }
int NKHTTPRequest::proxyAuthenticationRetryCount() const { return d_->credentials.proxyAuthenticationRetryCount; }
int NKHTTPRequest::authenticationNeeded() const { return d_->credentials.authenticationNeeded; }
bool NKHTTPRequest::validatesSecureCertificate() const { return d_->credentials.validatesSecureCertificate; }
void NKHTTPRequest::setValidatesSecureCertificate(bool v) { d_->credentials.validatesSecureCertificate = v; }
const std::vector<std::string>& NKHTTPRequest::clientCertificates() const { return d_->credentials.clientCertificates; }
void NKHTTPRequest::setClientCertificates(std::vector<std::string> v) {
    d_->credentials.clientCertificates = std::move(v);
}
// An empty optional means that no identity has been set.
const std::optional<NKClientIdentity>& NKHTTPRequest::clientCertificateIdentity() const {
    return d_->credentials.clientCertificateIdentity;
}
// Passing std::nullopt removes an identity set earlier. The list in clientCertificates is a
// separate field and stays as it is.
void NKHTTPRequest::setClientCertificateIdentity(std::optional<NKClientIdentity> v) {
    d_->credentials.clientCertificateIdentity = std::move(v);
}
// Loaded atomically, so it can be polled from another thread while the response is coming in.
int NKHTTPRequest::responseStatusCode() const { return d_->response.responseStatusCode.load(); }
StringEncoding NKHTTPRequest::responseEncoding() const { return d_->response.responseEncoding; }
StringEncoding NKHTTPRequest::defaultResponseEncoding() const { return d_->response.defaultResponseEncoding; }
void NKHTTPRequest::setDefaultResponseEncoding(StringEncoding v) { d_->response.defaultResponseEncoding = v; }
// A value of 0 does not tell an empty body from a length not yet known; updateDownloadProgress
// waits for completion in that case. For a resumed download the progress total is this value plus
// partialDownloadSize.
std::uint64_t NKHTTPRequest::contentLength() const { return d_->response.contentLength.load(); }
const std::string& NKHTTPRequest::downloadDestinationPath() const { return d_->response.downloadDestinationPath; }
// Records the path only; no file is created or moved by the call.
void NKHTTPRequest::setDownloadDestinationPath(std::string v) { d_->response.downloadDestinationPath = std::move(v); }
const std::string& NKHTTPRequest::temporaryFileDownloadPath() const { return d_->response.temporaryFileDownloadPath; }
// The file at a path replaced here is not deleted. The response destructor looks at the last path
// stored, and only when resuming is off.
void NKHTTPRequest::setTemporaryFileDownloadPath(std::string v) {
    d_->response.temporaryFileDownloadPath = std::move(v);
}
bool NKHTTPRequest::allowResumeForFileDownloads() const { return d_->response.allowResumeForFileDownloads; }
// Also settles the fate of the temporary file: with true it is left on disk when the response
// state is destroyed.
void NKHTTPRequest::setAllowResumeForFileDownloads(bool v) { d_->response.allowResumeForFileDownloads = v; }
// Bytes held from an earlier attempt. A retry after a time-out asks for the rest with a Range
// header built from this number, and progress adds it to the bytes read.
std::uint64_t NKHTTPRequest::partialDownloadSize() const { return d_->response.partialDownloadSize; }
bool NKHTTPRequest::downloadComplete() const { return d_->response.downloadComplete; }
bool NKHTTPRequest::didUseCachedResponse() const { return d_->response.didUseCachedResponse; }
// Stored without taking the run lock, although reports read the selectors on the main thread. Set
// the selectors before starting the request.
void NKHTTPRequest::setDidStartSelector(Selector s) { d_->listeners.didStartSelector = std::move(s); }
void NKHTTPRequest::setDidReceiveResponseHeadersSelector(Selector s) {
    d_->listeners.didReceiveResponseHeadersSelector = std::move(s);
}
void NKHTTPRequest::setDidFinishSelector(Selector s) { d_->listeners.didFinishSelector = std::move(s); }
void NKHTTPRequest::setDidFailSelector(Selector s) { d_->listeners.didFailSelector = std::move(s); }
// Setting this has an effect beyond delivery: once any bytes have been read, a time-out ends the
// request instead of retrying it.
void NKHTTPRequest::setDidReceiveDataSelector(DataSelector s) { d_->listeners.didReceiveDataSelector = std::move(s); }
double NKHTTPRequest::timeOutSeconds() const { return d_->connection.timeOutSeconds; }
// Limits the time without activity, not the total time. Zero or a negative value switches the
// check off.
void NKHTTPRequest::setTimeOutSeconds(double v) { d_->connection.timeOutSeconds = v; }
int NKHTTPRequest::numberOfTimesToRetryOnTimeout() const { return d_->connection.numberOfTimesToRetryOnTimeout; }
// Compared with retryCount before each retry, so 2 allows two retries after the first attempt and
// 0 allows none. The sends left and shouldResendOnConnectionLoss can stop retries earlier.
void NKHTTPRequest::setNumberOfTimesToRetryOnTimeout(int v) { d_->connection.numberOfTimesToRetryOnTimeout = v; }
int NKHTTPRequest::retryCount() const { return d_->connection.retryCount; }
bool NKHTTPRequest::shouldResendOnConnectionLoss() const { return d_->connection.shouldResendOnConnectionLoss; }
// False also rules out the retry after a time-out, not just a resend after a lost connection.
void NKHTTPRequest::setShouldResendOnConnectionLoss(bool v) { d_->connection.shouldResendOnConnectionLoss = v; }
int NKHTTPRequest::maxSendsWithoutReply() const { return d_->connection.maxSendsWithoutReply; }
// Raises anything below 1 to 1, so the limit always leaves room for a first send: 0 and -3 both
// become 1, while 4 stays 4.
void NKHTTPRequest::setMaxSendsWithoutReply(int sends) { d_->connection.maxSendsWithoutReply = std::max(1, sends); }
int NKHTTPRequest::sendsWithoutReply() const { return d_->connection.sendsWithoutReply; }
std::uint64_t NKHTTPRequest::maxResponseSize() const { return d_->response.maxResponseSize; }
void NKHTTPRequest::setMaxResponseSize(std::uint64_t bytes) { d_->response.maxResponseSize = bytes; }
double NKHTTPRequest::deadlineSeconds() const { return d_->connection.deadlineSeconds; }
// Counts from the first attempt and is not extended by activity, unlike timeOutSeconds. Zero or
// less means no deadline.
void NKHTTPRequest::setDeadlineSeconds(double seconds) { d_->connection.deadlineSeconds = seconds; }
bool NKHTTPRequest::shouldRedirect() const { return d_->connection.shouldRedirect; }
void NKHTTPRequest::setShouldRedirect(bool v) { d_->connection.shouldRedirect = v; }
bool NKHTTPRequest::shouldUseRFC2616RedirectBehaviour() const {
    return d_->connection.shouldUseRFC2616RedirectBehaviour;
}
void NKHTTPRequest::setShouldUseRFC2616RedirectBehaviour(bool v) {
    d_->connection.shouldUseRFC2616RedirectBehaviour = v;
}
bool NKHTTPRequest::needsRedirect() const { return d_->connection.needsRedirect; }
// Raised by performRedirect before it tests the limit, so a request that failed for too many
// redirects reads 6 here.
int NKHTTPRequest::redirectCount() const { return d_->connection.redirectCount; }
bool NKHTTPRequest::showAccurateProgress() const { return d_->progress.showAccurateProgress; }
// With true, progress goes out as byte counts while loading runs; with false, it is held back
// until completion and sent as a single unit.
void NKHTTPRequest::setShowAccurateProgress(bool v) { d_->progress.showAccurateProgress = v; }
bool NKHTTPRequest::shouldResetDownloadProgress() const { return d_->progress.shouldResetDownloadProgress; }
void NKHTTPRequest::setShouldResetDownloadProgress(bool v) { d_->progress.shouldResetDownloadProgress = v; }
bool NKHTTPRequest::shouldResetUploadProgress() const { return d_->progress.shouldResetUploadProgress; }
void NKHTTPRequest::setShouldResetUploadProgress(bool v) { d_->progress.shouldResetUploadProgress = v; }
std::uint64_t NKHTTPRequest::totalBytesRead() const { return d_->progress.totalBytesRead.load(); }
std::uint64_t NKHTTPRequest::totalBytesSent() const { return d_->progress.totalBytesSent.load(); }
// Stays 0 until an upload count falls short of the whole body; that first count is then taken as
// the size of the transport's buffer.
std::uint64_t NKHTTPRequest::uploadBufferSize() const { return d_->progress.uploadBufferSize; }
bool NKHTTPRequest::shouldAttemptPersistentConnection() const {
    return d_->connection.shouldAttemptPersistentConnection;
}
void NKHTTPRequest::setShouldAttemptPersistentConnection(bool v) {
    d_->connection.shouldAttemptPersistentConnection = v;
}
double NKHTTPRequest::persistentConnectionTimeoutSeconds() const {
    return d_->connection.persistentConnectionTimeoutSeconds;
}
void NKHTTPRequest::setPersistentConnectionTimeoutSeconds(double v) {
    d_->connection.persistentConnectionTimeoutSeconds = v;
}
bool NKHTTPRequest::connectionCanBeReused() const { return d_->connection.connectionCanBeReused; }
// The cache is held weakly, so the result is null when none was set or when it has been destroyed.
// A non-null result keeps it alive while the caller uses it.
Ref<NKCacheDelegate> NKHTTPRequest::downloadCache() const { return d_->cache.downloadCache.lock(); }
// Does not make the request an owner: someone else has to keep the cache alive.
void NKHTTPRequest::setDownloadCache(Weak<NKCacheDelegate> cache) { d_->cache.downloadCache = std::move(cache); }
int NKHTTPRequest::cachePolicy() const { return d_->cache.cachePolicy; }
void NKHTTPRequest::setCachePolicy(int v) { d_->cache.cachePolicy = v; }
int NKHTTPRequest::cacheStoragePolicy() const { return d_->cache.cacheStoragePolicy; }
void NKHTTPRequest::setCacheStoragePolicy(int v) { d_->cache.cacheStoragePolicy = v; }
double NKHTTPRequest::secondsToCache() const { return d_->cache.secondsToCache; }
void NKHTTPRequest::setSecondsToCache(double v) { d_->cache.secondsToCache = v; }
// Exposes the run lock that the status checks hold. It is recursive, so a thread that already
// holds it can call methods which lock it again. The caller must release it as often as it locks
// it.
std::recursive_mutex& NKHTTPRequest::cancelledLock() const { return d_->run.lock; }
// Derived from the weak link instead of a stored flag, so it answers true only while the main
// request exists.
bool NKHTTPRequest::isHEADTwin() const { return !d_->description.mainRequest.expired(); }

} // namespace zd
