// LTURLRequest: one load of a URL through the cached loader.
//
// A request says where to load from and how (method, form parameters,
// attached files, header fields, cookies), how the cache may answer
// (cachePolicy bits, maximum age, cache key), which processor turns the
// bytes into a result (response()) and who hears of progress (delegates,
// never owned). send() hands it to the main request queue, which answers it
// from the cache or loads it. A POST or PUT without an explicit body sends a
// multipart form built from the parameters and files.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zd {

class HTTPURLResponse;
class LTURLRequest;
class LTURLResponse;
class UIImage;
struct URLRequest;

// Cache policy bits.
enum : std::int32_t {
    LTURLRequestCachePolicyMemory = 1,
    LTURLRequestCachePolicyDisk = 2,
    LTURLRequestCachePolicyNetwork = 4,
    LTURLRequestCachePolicyNoCache = 8,
    LTURLRequestCachePolicyEtag = 16,
    LTURLRequestCachePolicyDefault = 7,
};

inline constexpr double LTURLRequestDefaultCacheExpirationAge = 604800;
inline constexpr const char* LTURLRequestMultipartBoundary = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";

// Every message is optional: the defaults do nothing.
class LTURLRequestDelegate {
public:
    virtual ~LTURLRequestDelegate() = default;
    virtual void requestDidStartLoad(LTURLRequest&) {}
    virtual void requestDidUploadData(LTURLRequest&) {}
    virtual void requestDidFinishLoad(LTURLRequest&) {}
    virtual void requestDidFailLoadWithError(LTURLRequest&, const Error&) {}
    virtual void requestDidCancelLoad(LTURLRequest&) {}
};

// A form field: text, or an image sent as a JPEG file part.
using LTURLRequestParameter = std::variant<std::string, Ref<UIImage>>;
using LTURLRequestParameters = std::vector<std::pair<std::string, LTURLRequestParameter>>;

class LTURLRequest : public Object {
public:
    LTURLRequest() = default;
    LTURLRequest(std::string url, const Weak<LTURLRequestDelegate>& delegate);
    static Ref<LTURLRequest> request() { return make<LTURLRequest>(); }
    static Ref<LTURLRequest> requestWithURL(std::string url, const Weak<LTURLRequestDelegate>& delegate = {});

    const std::string& urlPath() const { return urlPath_; }
    void setUrlPath(std::string url) { urlPath_ = std::move(url); }
    const std::string& URL() const { return urlPath_; }
    void setURL(std::string url) { urlPath_ = std::move(url); }
    const std::optional<std::string>& httpMethod() const { return httpMethod_; }
    void setHttpMethod(std::optional<std::string> method) { httpMethod_ = std::move(method); }
    const Ref<LTURLResponse>& response() const { return response_; }
    void setResponse(Ref<LTURLResponse> response) { response_ = std::move(response); }

    // The explicit body, else a multipart form for "POST" or "PUT" (any
    // case), else none. Building the form drops the last image parameter.
    std::shared_ptr<const Data> httpBody();
    void setHttpBody(std::shared_ptr<const Data> body) { httpBody_ = std::move(body); }
    // The explicit type, else the multipart type for exactly "POST" or "PUT".
    std::optional<std::string> contentType() const;
    void setContentType(std::optional<std::string> type) { contentType_ = std::move(type); }

    LTURLRequestParameters& parameters() { return parameters_; }
    // Replaces the value of an existing key in place; new keys go last.
    void setParameter(const std::string& key, LTURLRequestParameter value);
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    void setValueForHTTPHeaderField(std::string value, std::string field);
    void addFile(std::shared_ptr<const Data> data, std::string mimeType, std::string fileName);

    std::int32_t cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(std::int32_t policy) { cachePolicy_ = policy; }
    double cacheExpirationAge() const { return cacheExpirationAge_; }
    void setCacheExpirationAge(double seconds) { cacheExpirationAge_ = seconds; }
    // The key set, else the one generated on first read.
    const std::string& cacheKey();
    bool hasCacheKey() const { return !cacheKey_.empty(); }
    void setCacheKey(std::string key) { cacheKey_ = std::move(key); }

    const Ref<Object>& userInfo() const { return userInfo_; }
    void setUserInfo(Ref<Object> info) { userInfo_ = std::move(info); }
    const std::optional<Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<Date> date) { timestamp_ = date; }
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading) { isLoading_ = loading; }
    bool shouldHandleCookies() const { return shouldHandleCookies_; }
    void setShouldHandleCookies(bool handle) { shouldHandleCookies_ = handle; }
    std::int32_t totalBytesLoaded() const { return totalBytesLoaded_; }
    void setTotalBytesLoaded(std::int32_t bytes) { totalBytesLoaded_ = bytes; }
    std::int32_t totalBytesExpected() const { return totalBytesExpected_; }
    void setTotalBytesExpected(std::int32_t bytes) { totalBytesExpected_ = bytes; }
    bool respondedFromCache() const { return respondedFromCache_; }
    void setRespondedFromCache(bool fromCache) { respondedFromCache_ = fromCache; }
    bool filterPasswordLogging() const { return filterPasswordLogging_; }
    void setFilterPasswordLogging(bool filter) { filterPasswordLogging_ = filter; }
    unsigned charsetForMultipart() const { return charsetForMultipart_; }
    void setCharsetForMultipart(unsigned encoding) { charsetForMultipart_ = encoding; }

    std::vector<Weak<LTURLRequestDelegate>>& delegates() { return delegates_; }
    // Whether object is among the delegates.
    bool hasDelegate(const Object* object) const;
    // Tells every living delegate, over a snapshot of the list.
    template <typename Method, typename... Args> void tellDelegates(Method method, const Args&... args) {
        const auto snapshot = delegates_;
        for (const auto& link : snapshot)
            if (auto delegate = link.lock()) ((*delegate).*method)(*this, args...);
    }

    bool send();
    bool sendSynchronously();
    void cancel();
    URLRequest createNSURLRequest();
    std::string description() const { return "<LTURLRequest " + urlPath_ + ">"; }

    // Whether the method is exactly "POST" or "PUT".
    bool isPostOrPut() const;

private:
    struct File {
        std::shared_ptr<const Data> data;
        std::string mimeType;
        std::string fileName;
    };

    Data multipartBody();

    std::string urlPath_;
    std::optional<std::string> httpMethod_;
    Ref<LTURLResponse> response_;
    std::shared_ptr<const Data> httpBody_;
    std::optional<std::string> contentType_;
    LTURLRequestParameters parameters_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<File> files_;
    std::int32_t cachePolicy_ = LTURLRequestCachePolicyDefault;
    double cacheExpirationAge_ = LTURLRequestDefaultCacheExpirationAge;
    std::string cacheKey_;
    Ref<Object> userInfo_;
    std::optional<Date> timestamp_;
    bool isLoading_ = false;
    bool shouldHandleCookies_ = true;
    std::int32_t totalBytesLoaded_ = 0;
    std::int32_t totalBytesExpected_ = 0;
    bool respondedFromCache_ = false;
    bool filterPasswordLogging_ = false;
    unsigned charsetForMultipart_ = 4;
    std::vector<Weak<LTURLRequestDelegate>> delegates_;
};

} // namespace zd
