#include "core/addon/ZDFormDataRequest.h"

#include "core/addon/AddonReply.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPStream.h"
#include "platform/ui/NetworkActivity.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace zd {
namespace {

struct CentralService {
    std::mutex mutex;
    std::optional<std::string> base;
};

CentralService& centralService() {
    static CentralService service;
    return service;
}

std::string withoutTrailingSlash(std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

// Requests that show the indicator; main thread only. The indicator goes
// when the last of them ends, not when the first does.
int activeRequests = 0;

} // namespace

ZDFormDataRequest::ZDFormDataRequest(URL url) : NKFormDataRequest(std::move(url)) {
    setNumberOfTimesToRetryOnTimeout(FixedRetriesOnTimeout);
    // The first send and each retry after a time-out; a command that must
    // not be repeated is cut to one send when it is started.
    setMaxSendsWithoutReply(FixedRetriesOnTimeout + 1);
    setTimeOutSeconds(FixedTimeOutSeconds);
    setMaxResponseSize(MaxReplyBytes);
    setDeadlineSeconds(MaxRequestSeconds);
    setShouldUseRFC2616RedirectBehaviour(true);
    setShouldPresentAuthenticationDialog(true);
    setPostValue(ClientPlatform, "zdp");
    setPostValue(Bundle::main().shortVersion(), "zdv");
}

ZDFormDataRequest::~ZDFormDataRequest() = default;

Ref<ZDFormDataRequest> ZDFormDataRequest::requestWithURL(URL url) { return make<ZDFormDataRequest>(std::move(url)); }

Ref<NKHTTPRequest> ZDFormDataRequest::instantiate(URL url) const { return make<ZDFormDataRequest>(std::move(url)); }

Ref<NKHTTPRequest> ZDFormDataRequest::copy() const {
    Ref<NKHTTPRequest> copied = NKFormDataRequest::copy();
    if (auto request = cast<ZDFormDataRequest>(copied)) {
        request->mode_ = mode_;
        request->errorCount_ = errorCount_;
    }
    return copied;
}

// ---- Running

void ZDFormDataRequest::startAsynchronous() {
    showActivity();
    NKFormDataRequest::startAsynchronous();
}

void ZDFormDataRequest::startSynchronous() {
    showActivity();
    NKFormDataRequest::startSynchronous();
}

void ZDFormDataRequest::showActivity() {
    if constexpr (zdIsDebug) zlog("%s %s", url().absoluteString().c_str(), formFieldsDescription(postData()).c_str());
    if (showsActivity_.exchange(true)) return;
    runOnMainThread([] {
        if (activeRequests++ == 0) networkActivityStarted();
    });
}

// Main thread only: the indicator and the cookie archive are main-thread
// state. Once per start.
void ZDFormDataRequest::endActivity() {
    if (!showsActivity_.exchange(false)) return;
    if (--activeRequests == 0) networkActivityEnded();
    DataManager::sharedDataManager()->saveCookies();
}

// The hooks run on the request's thread. The end of the activity and the
// delegate's callback reach the main thread as one step: the cookies are
// kept before the screen hears, and nothing on the main thread ever sees
// the request over with its reply still on the way.
void ZDFormDataRequest::requestFinished() {
    // A reply of more list elements than any list a person reads fails here, on
    // the request's thread, as one over MaxReplyBytes does: the same error,
    // so the screens tell of it and offer it again alike, and the main
    // loop never builds its tree.
    if (!error()) {
        std::optional<std::string> text = responseString();
        if (text && AddonReply::holdsTooManyElements(*text)) {
            failWithError(Error::withDescription(
                NetworkRequestErrorDomain, NKResponseTooLargeErrorType,
                format("The reply from %s holds more than the %zu elements a reply may have",
                       url().wireString().c_str(), AddonReply::MaxElements)));
            return;
        }
    }
    Ref<ZDFormDataRequest> request = self<ZDFormDataRequest>();
    runOnMainThread([request] {
        request->endActivity();
        request->NKFormDataRequest::requestFinished();
    });
}

void ZDFormDataRequest::reportFailure() {
    Ref<ZDFormDataRequest> request = self<ZDFormDataRequest>();
    runOnMainThread([request] {
        request->endActivity();
        request->NKFormDataRequest::reportFailure();
    });
}

void ZDFormDataRequest::failWithError(const Error& error) {
    NKFormDataRequest::failWithError(error);
    // A failure nobody is told of (a cancel) ends the activity all the same.
    Ref<ZDFormDataRequest> request = self<ZDFormDataRequest>();
    runOnMainThread([request] { request->endActivity(); });
}

// ---- Endpoints

std::optional<std::string> ZDFormDataRequest::forumEndpointURL() {
    std::optional<std::string> address = DataManager::sharedDataManager()->forumRequestURL();
    if (!address || address->empty()) return std::nullopt;
    return forumEndpointURL(*address);
}

std::string ZDFormDataRequest::forumEndpointURL(std::string_view forumAddress) {
    return withoutTrailingSlash(std::string(forumAddress)) + "/zendrel/request.php";
}

std::string ZDFormDataRequest::centralServiceBaseURL() {
    CentralService& service = centralService();
    std::lock_guard lock(service.mutex);
    if (!service.base) {
        const char* configured = std::getenv("ZENDREL_CENTRAL_URL");
        service.base = withoutTrailingSlash(configured && *configured ? configured : DefaultCentralServiceBaseURL);
    }
    return *service.base;
}

void ZDFormDataRequest::setCentralServiceBaseURL(std::string base) {
    CentralService& service = centralService();
    std::lock_guard lock(service.mutex);
    service.base = withoutTrailingSlash(std::move(base));
}

std::string ZDFormDataRequest::centralServiceURL() { return centralServiceBaseURL() + "/zendrel/request.php"; }

std::string ZDFormDataRequest::forumIconURL() { return centralServiceBaseURL() + "/icon.php"; }

namespace {

struct CentralWebSite {
    std::mutex mutex;
    std::optional<std::string> address;
};

CentralWebSite& centralWebSite() {
    static CentralWebSite site;
    return site;
}

} // namespace

std::string ZDFormDataRequest::centralWebSiteURL() {
    CentralWebSite& site = centralWebSite();
    std::lock_guard lock(site.mutex);
    if (!site.address) {
        const char* configured = std::getenv("ZENDREL_CENTRAL_WEB_URL");
        site.address = configured && *configured ? configured : DefaultCentralWebSiteURL;
    }
    return *site.address;
}

void ZDFormDataRequest::setCentralWebSiteURL(std::string address) {
    CentralWebSite& site = centralWebSite();
    std::lock_guard lock(site.mutex);
    site.address = std::move(address);
}

// ---- The screens' failure convention

std::string ZDFormDataRequest::failureSentence(const ZDFormDataRequest& failed) {
    std::optional<Error> error = failed.error();
    if (!error) return {};
    if (error->code() != NKConnectionFailureErrorType) return error->localizedDescription();
    // The transfer library's own words name hosts, ports and timings; a
    // person is told first what that means for them.
    const Error* cause = error->underlyingError();
    HTTPStreamErrorKind kind = HTTPStreamErrorKind::Other;
    if (cause && cause->domain() == HTTPStreamErrorDomain) kind = static_cast<HTTPStreamErrorKind>(cause->code());
    switch (kind) {
    case HTTPStreamErrorKind::HostNotFound: return localizedString("The server could not be found.");
    case HTTPStreamErrorKind::CannotConnect: return localizedString("The server could not be reached.");
    case HTTPStreamErrorKind::ConnectionLost: return localizedString("The connection to the server was lost.");
    case HTTPStreamErrorKind::SecureConnectionFailed:
        return localizedString("A secure connection to the server could not be made.");
    case HTTPStreamErrorKind::ProxyFailed: return localizedString("The proxy server could not be reached.");
    case HTTPStreamErrorKind::TimedOut: return localizedString("The server took too long to answer.");
    default: return localizedString("The server could not be reached.");
    }
}

std::string ZDFormDataRequest::failureMessage(const ZDFormDataRequest& failed) {
    std::optional<Error> error = failed.error();
    std::string reason = failureSentence(failed);
    if (error && error->code() == NKConnectionFailureErrorType) {
        // What went wrong underneath follows the sentence, for whoever
        // needs to find out more.
        const Error* cause = error->underlyingError();
        std::string detail = (cause ? *cause : *error).localizedDescription();
        if (!detail.empty()) reason += " (" + detail + ")";
    }
    std::string message = localizedString("Connection error: %@");
    if (size_t slot = message.find("%@"); slot != std::string::npos) message.replace(slot, 2, reason);
    return message;
}

void ZDFormDataRequest::reportFailure(const ZDFormDataRequest& failed) { showErrorAlert(failureMessage(failed)); }

// ---- Secrets in form fields

bool ZDFormDataRequest::isSecretFormField(std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::string_view Secret[] = {"pass", "pwd", "secret", "token"};
    return lower == "pw" || std::any_of(std::begin(Secret), std::end(Secret), [&](std::string_view part) {
               return lower.find(part) != std::string::npos;
           });
}

std::vector<NKFormValuePart> ZDFormDataRequest::redactedFormFields(std::vector<NKFormValuePart> fields) {
    for (NKFormValuePart& field : fields)
        if (isSecretFormField(field.key)) field.value = "(removed)";
    return fields;
}

std::string ZDFormDataRequest::formFieldsDescription(const std::vector<NKFormValuePart>& fields) {
    Array list;
    list.reserve(fields.size());
    for (NKFormValuePart& field : redactedFormFields(fields))
        list.push_back(Dictionary{{"key", std::move(field.key)}, {"value", std::move(field.value)}});
    return JSONRepresentation(Value(std::move(list))).value_or("[]");
}

} // namespace zd
