/*
 * Builds a social-network call from its parameters, runs it on the HTTP client and turns the reply
 * into a result or an error for the delegate. connect() adds the request to a list shared by all
 * requests, and that reference keeps it alive until requestFinished(), requestFailed() or the
 * missing-host path calls ended(). The connection is given only a weak delegate, so the list is
 * what lets a caller drop its own reference. Replies pass through handleResponseData() and
 * parseJsonResponse().
 */
#include "social/SNRequest.h"

#include "core/codecs/JSONCodec.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIImage.h"
#include "social/detail/PercentCoding.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zd {

namespace {

std::vector<Ref<SNRequest>>& inFlight() {
    static std::vector<Ref<SNRequest>> requests;
    return requests;
}

} // namespace

SNRequest::SNRequest(SNParams params, std::string httpMethod, Weak<SNRequestDelegate> delegate, std::string url)
    : params_(std::move(params)), httpMethod_(std::move(httpMethod)), delegate_(std::move(delegate)),
      url_(std::move(url)) {}

// The delegate is cleared before cancel(), so cancelling cannot call back into an object being
// destroyed.
SNRequest::~SNRequest() {
    if (connection_) {
        connection_->setDelegate({});
        connection_->cancel();
    }
}

Ref<SNRequest> SNRequest::getRequestWithParams(SNParams params, std::string httpMethod,
                                               Weak<SNRequestDelegate> delegate, std::string url) {
    return make<SNRequest>(std::move(params), std::move(httpMethod), std::move(delegate), std::move(url));
}

// With uid=4, "/me" becomes "/me?uid=4" and "/me?a=1" becomes "/me?a=1&uid=4". An address that
// does not parse is searched for a plain '?' instead.
std::string SNRequest::serializeURL(const std::string& url, const SNParams& params, std::string_view httpMethod) {
    std::optional<URL> parsed = URL::parse(url);
    const bool hasQuery = parsed ? parsed->hasQuery() : url.find('?') != std::string::npos;
    std::string pairs;
    for (const auto& [key, value] : params.entries()) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) {
            if (httpMethod == "GET") zlog("can not use GET to upload a file");
            continue;
        }
        if (!pairs.empty()) pairs += '&';
        // Only the value is percent-encoded; the key is written as given, so it must already be
        // fit for a query.
        pairs += key + "=" + social::percentEncodeParameter(*text);
    }
    return url + (hasQuery ? "&" : "?") + pairs;
}

void SNRequest::utfAppendBody(Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

Data SNRequest::generatePostBody() const {
    Data body;
    // This text both ends one part and opens the next, so the body starts with a boundary of its
    // own, without the leading line break.
    const std::string endLine = std::string("\r\n--") + Boundary + "\r\n";
    utfAppendBody(body, std::string("--") + Boundary + "\r\n");
    for (const auto& [key, value] : params_.entries()) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        utfAppendBody(body, "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n");
        utfAppendBody(body, *text);
        utfAppendBody(body, endLine);
    }
    for (const auto& [key, value] : params_.entries()) {
        if (std::holds_alternative<std::string>(value)) continue;
        utfAppendBody(body, "Content-Disposition: form-data; filename=\"" + key + "\"\r\n");
        if (const auto* image = std::get_if<Ref<UIImage>>(&value)) {
            utfAppendBody(body, "Content-Type: image/png\r\n\r\n");
            // A null picture, or one that yields no PNG, still gets its part, with headers and no
            // content.
            std::optional<Data> png = *image ? UIImagePNGRepresentation(*image) : std::nullopt;
            if (png) body.insert(body.end(), png->begin(), png->end());
        } else {
            const Data& bytes = std::get<Data>(value);
            utfAppendBody(body, "Content-Type: content/unknown\r\n\r\n");
            body.insert(body.end(), bytes.begin(), bytes.end());
        }
        utfAppendBody(body, endLine);
    }
    return body;
}

Error SNRequest::formError(std::int64_t code, Value userInfo) { return Error(ErrorDomain, code, std::move(userInfo)); }

std::optional<Value> SNRequest::parseJsonResponse(const Data& data, std::optional<Error>* error) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // The two bare words are matched against the whole body before the JSON codec sees it; a body
    // with a space around them goes to the codec instead.
    if (text == "true") return Value(Dictionary{{"result", "true"}});
    if (text == "false") {
        if (error)
            *error = formError(GeneralErrorCode, Dictionary{{"error_msg", "This operation can not be completed"}});
        return std::nullopt;
    }
    JSONCodec codec;
    std::optional<Value> result = codec.objectWithString(text);
    // Text the codec cannot read, and JSON that is no dictionary, leave here with *error
    // untouched, which lets handleResponseData() tell an unreadable reply from a refused one.
    if (!result || !result->isDictionary()) return result;
    const Dictionary& reply = result->dictionary();
    if (reply.contains("error")) {
        if (error) *error = formError(GeneralErrorCode, *result);
        return std::nullopt;
    }
    // Checked after "error", so a reply with both gets the general code 10000; {"error_code": 190}
    // alone gives an error with code 190.
    if (const Value* code = reply.find("error_code")) {
        if (error) *error = formError(code->integerValue(), *result);
        return std::nullopt;
    }
    if (reply.contains("error_msg") || reply.contains("error_reason"))
        if (error) *error = formError(GeneralErrorCode, *result);
    return result;
}

size_t SNRequest::requestsInFlight() { return inFlight().size(); }

void SNRequest::ended() { std::erase(inFlight(), self<SNRequest>()); }

void SNRequest::connect() {
    if (Ref<SNRequestDelegate> listener = delegate()) listener->requestLoading(*this);
    // The delegate hears requestLoading() before this, while requestsInFlight() does not yet count
    // the request and loading() is still false.
    inFlight().push_back(self<SNRequest>());
    const std::string address = serializeURL(url_, params_, httpMethod_);
    std::optional<URL> parsed = URL::parse(address);
    if (!parsed || parsed->host().empty()) {
        // An unset host: fail as the connection would, but on the next turn
        // of the loop, as every other failure arrives.
        performOnMainThread([weak = weakSelf<SNRequest>()] {
            // The list still holds the request on this turn; the locked reference keeps it alive
            // once ended() takes it off the list.
            if (Ref<SNRequest> request = weak.lock()) {
                request->ended();
                request->failWithError(
                    Error::withDescription(ErrorDomain, GeneralErrorCode, "The social network's address is not set"));
            }
        });
        return;
    }
    connection_ = NKHTTPRequest::requestWithURL(*parsed);
    NKHTTPRequest& request = *connection_;
    request.setRequestMethod(httpMethod_);
    request.addRequestHeader("User-Agent", UserAgent);
    request.setTimeOutSeconds(TimeOutSeconds);
    request.setNumberOfTimesToRetryOnTimeout(0);
    request.setDownloadCache({});
    request.setCachePolicy(0);
    // A post to the network must not reach it twice.
    if (httpMethod_ != "GET") request.setShouldResendOnConnectionLoss(false);
    if (httpMethod_ == "POST") {
        request.addRequestHeader("Content-Type", std::string("multipart/form-data; boundary=") + Boundary);
        request.setPostBody(std::make_shared<Data>(generatePostBody()));
    }
    request.setDelegate(Weak<NKHTTPRequestDelegate>(self<SNRequest>()));
    request.startAsynchronous();
}

void SNRequest::requestReceivedResponseHeaders(NKHTTPRequest& request) {
    if (Ref<SNRequestDelegate> listener = delegate()) listener->requestDidReceiveResponse(*this, request.responseStatusCode());
}

void SNRequest::requestFinished(NKHTTPRequest& request) {
    // ended() may drop the last other reference, so this one keeps the object alive until the
    // delegate has been told.
    Ref<SNRequest> keep = self<SNRequest>();
    // Copied out first, because clearing connection_ may free the HTTP request the data comes
    // from.
    Data data = request.responseData().value_or(Data{});
    connection_ = nullptr;
    ended();
    handleResponseData(data);
}

void SNRequest::requestFailed(NKHTTPRequest& request) {
    Ref<SNRequest> keep = self<SNRequest>();
    Error error = request.error().value_or(Error(NetworkRequestErrorDomain, NKConnectionFailureErrorType));
    connection_ = nullptr;
    ended();
    failWithError(error);
}

void SNRequest::failWithError(const Error& error) {
    if (Ref<SNRequestDelegate> listener = delegate()) listener->requestDidFailWithError(*this, error);
}

void SNRequest::handleResponseData(const Data& data) {
    Ref<SNRequestDelegate> listener = delegate();
    if (!listener) return;
    listener->requestDidLoadRawResponse(*this, data);
    std::optional<Error> error;
    std::optional<Value> result = parseJsonResponse(data, &error);
    // The error decides, even when a result came with it, as for "error_msg". With neither, the
    // reply could not be read as JSON and its raw bytes are passed on.
    if (error) failWithError(*error);
    else listener->requestDidLoad(*this, result ? *result : Value(data));
}

} // namespace zd
