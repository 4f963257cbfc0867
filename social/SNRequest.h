// SNRequest: one call of the social network's REST or graph API.
//
// The session makes it with getRequestWithParams() and starts it with
// connect(). Text parameters travel in the address's query for every
// method; a POST also carries them, with any pictures and bytes, as a
// multipart body. The reply is read as JSON: "true" becomes {"result":
// "true"}, "false" and replies naming an error become errors of
// ErrorDomain; a reply that is not JSON reaches requestDidLoad as its raw
// bytes. The request runs on the project's HTTP client without its cache
// and reports on the main thread. A request is used once; destroying it
// cancels a running one.
//
//   auto request = SNRequest::getRequestWithParams({{"uid", "4"}}, "GET", delegate,
//                                                  SNSettings::shared().graphBaseURL + "/me");
//   request->connect();
#pragma once

#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "social/SNParams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class NKHTTPRequest;
class SNRequest;

// Every message is optional.
class SNRequestDelegate {
public:
    virtual ~SNRequestDelegate() = default;
    virtual void requestLoading(SNRequest&) {}
    virtual void requestDidReceiveResponse(SNRequest&, int statusCode) { (void)statusCode; }
    virtual void requestDidFailWithError(SNRequest&, const Error&) {}
    // The parsed reply, or the raw bytes (a Data value) when it was not JSON.
    virtual void requestDidLoad(SNRequest&, const Value& result) { (void)result; }
    virtual void requestDidLoadRawResponse(SNRequest&, const Data& data) { (void)data; }
};

class SNRequest : public Object, public NKHTTPRequestDelegate {
public:
    static constexpr const char* UserAgent = "SocialNetConnect";
    static constexpr double TimeOutSeconds = 180;
    static constexpr const char* Boundary = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";
    static constexpr const char* ErrorDomain = "socialNetErrDomain";
    static constexpr std::int64_t GeneralErrorCode = 10000;

    SNRequest(SNParams params, std::string httpMethod, Weak<SNRequestDelegate> delegate, std::string url);
    ~SNRequest() override;

    static Ref<SNRequest> getRequestWithParams(SNParams params, std::string httpMethod,
                                               Weak<SNRequestDelegate> delegate, std::string url);

    // The address with the text parameters as its query, after "&" when it
    // has one and "?" otherwise; the separator is written even with no
    // parameter. Pictures and bytes are left out.
    static std::string serializeURL(const std::string& url, const SNParams& params,
                                    std::string_view httpMethod = "GET");

    void connect();
    bool loading() const { return connection_ != nullptr; }
    // How many started requests have not ended yet.
    static size_t requestsInFlight();

    static void utfAppendBody(Data& body, std::string_view text);
    // Text parts first, then the file parts, each closed by the boundary;
    // there is no closing "--".
    Data generatePostBody() const;
    // The result, or nothing; *error (when given) is set for the replies
    // that name an error. A dictionary with "error_msg" or "error_reason"
    // is answered together with its error.
    static std::optional<Value> parseJsonResponse(const Data& data, std::optional<Error>* error);
    static Error formError(std::int64_t code, Value userInfo);

    Ref<SNRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<SNRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& url() const { return url_; }
    const std::string& httpMethod() const { return httpMethod_; }
    const SNParams& params() const { return params_; }
    SNParams& params() { return params_; }

    // NKHTTPRequestDelegate
    void requestReceivedResponseHeaders(NKHTTPRequest& request) override;
    void requestFinished(NKHTTPRequest& request) override;
    void requestFailed(NKHTTPRequest& request) override;

private:
    void ended();
    void failWithError(const Error& error);
    void handleResponseData(const Data& data);

    SNParams params_;
    std::string httpMethod_;
    Weak<SNRequestDelegate> delegate_;
    std::string url_;
    Ref<NKHTTPRequest> connection_;
};

} // namespace zd
