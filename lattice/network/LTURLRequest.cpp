/*
 * Builds what a load sends and the key it is cached under, and leaves the sending itself to the
 * main queue. No form is built until httpBody() is called, which runs multipartBody() unless an
 * explicit body is set. Building a form also changes the request, since an image parameter is
 * erased from it, so a second body built afterwards lacks that image.
 */
#include "lattice/network/LTURLRequest.h"

#include "lattice/core/LTStringAdditions.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/StringEncoding.h"
#include "platform/net/URLConnection.h"


namespace zd {

namespace {

void append(Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// Part headers and text values go in the form's encoding; text it cannot
// hold falls back to UTF-8 rather than vanish.
void appendEncoded(Data& body, std::string_view text, unsigned encoding) {
    if (encoding == UTF8StringEncoding) return append(body, text);
    const std::optional<std::string> encoded = encodeString(text, encoding);
    append(body, encoded ? std::string_view(*encoded) : text);
}

} // namespace

LTURLRequest::LTURLRequest(std::string url, const Weak<LTURLRequestDelegate>& delegate) : urlPath_(std::move(url)) {
    // An expired link, which is also what the default argument amounts to, is left out, so such a
    // request starts with an empty list.
    if (!delegate.expired()) delegates_.push_back(delegate);
}

Ref<LTURLRequest> LTURLRequest::requestWithURL(std::string url, const Weak<LTURLRequestDelegate>& delegate) {
    return make<LTURLRequest>(std::move(url), delegate);
}

// With no method set, both comparisons are false, so the request counts as neither.
bool LTURLRequest::isPostOrPut() const { return httpMethod_ == "POST" || httpMethod_ == "PUT"; }

std::shared_ptr<const Data> LTURLRequest::httpBody() {
    if (httpBody_) return httpBody_;
    if (!httpMethod_) return nullptr;
    std::string upper = *httpMethod_;
    // The cast to unsigned char keeps toupper defined for bytes above 127, which a signed char
    // would pass on as negative numbers.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "POST" && upper != "PUT") return nullptr;
    return std::make_shared<const Data>(multipartBody());
}

std::optional<std::string> LTURLRequest::contentType() const {
    if (contentType_) return contentType_;
    if (isPostOrPut()) return std::string("multipart/form-data; boundary=") + LTURLRequestMultipartBoundary;
    return std::nullopt;
}

void LTURLRequest::setParameter(const std::string& key, LTURLRequestParameter value) {
    // The linear search keeps fields in the order they were first set, and multipartBody() follows
    // that order.
    for (auto& [name, existing] : parameters_)
        if (name == key) {
            existing = std::move(value);
            return;
        }
    parameters_.emplace_back(key, std::move(value));
}

void LTURLRequest::setValueForHTTPHeaderField(std::string value, std::string field) {
    for (auto& [name, existing] : headers_)
        if (name == field) {
            existing = std::move(value);
            return;
        }
    headers_.emplace_back(std::move(field), std::move(value));
}

void LTURLRequest::addFile(std::shared_ptr<const Data> data, std::string mimeType, std::string fileName) {
    files_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

const std::string& LTURLRequest::cacheKey() {
    // Once generated the key stays, even if the URL or parameters change later; setting an empty
    // key makes the next call generate it anew.
    if (cacheKey_.empty()) {
        std::string text = urlPath_;
        // A POST to "u" with text field a = "1" and an image b hashes "ua=1b=": an image adds its
        // name but not its content. Other methods hash the URL alone.
        if (isPostOrPut())
            for (const auto& [key, value] : parameters_) {
                text += key + "=";
                if (const auto* string = std::get_if<std::string>(&value)) text += *string;
            }
        cacheKey_ = md5Hash(text);
    }
    return cacheKey_;
}

Data LTURLRequest::multipartBody() {
    const std::string boundary = LTURLRequestMultipartBoundary;
    // The leading line break belongs to the delimiter, so the part before it needs no line end of
    // its own.
    const std::string delimiter = "\r\n--" + boundary + "\r\n";
    Data body;
    append(body, "--" + boundary + "\r\n");
    for (const auto& [key, value] : parameters_) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) continue;
        append(body, delimiter);
        appendEncoded(body, "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n", charsetForMultipart_);
        appendEncoded(body, *text, charsetForMultipart_);
    }
    std::optional<std::string> lastImageKey;
    for (const auto& [key, value] : parameters_) {
        const auto* image = std::get_if<Ref<UIImage>>(&value);
        if (!image) continue;
        // An image that yields no JPEG still gets its part, with length 0 and no bytes.
        const std::optional<Data> jpeg =
            UIImageJPEGRepresentation(*image, LTURLRequestQueue::mainQueue()->imageCompressionQuality());
        const size_t size = jpeg ? jpeg->size() : 0;
        append(body, delimiter);
        appendEncoded(body, "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"image.jpg\"\r\n",
                      charsetForMultipart_);
        appendEncoded(body, "Content-Length: " + std::to_string(size) + "\r\nContent-Type: image/jpeg\r\n\r\n", charsetForMultipart_);
        if (jpeg) body.insert(body.end(), jpeg->begin(), jpeg->end());
        lastImageKey = key;
    }
    for (const File& file : files_) {
        const size_t size = file.data ? file.data->size() : 0;
        append(body, delimiter);
        appendEncoded(body,
                      "Content-Disposition: form-data; name=\"" + file.fileName + "\"; filename=\"" + file.fileName +
                          "\"\r\nContent-Length: " + std::to_string(size) + "\r\nContent-Type: " + file.mimeType +
                          "\r\n\r\n",
                      charsetForMultipart_);
        if (file.data) body.insert(body.end(), file.data->begin(), file.data->end());
    }
    append(body, "\r\n--" + boundary + "--\r\n");
    // With images a and b set in that order, both are in the body but only b leaves the list. The
    // erase waits until the loops over parameters_ are done, as it would invalidate their
    // iterators.
    if (lastImageKey) std::erase_if(parameters_, [&](const auto& entry) { return entry.first == *lastImageKey; });
    return body;
}

bool LTURLRequest::hasDelegate(const Object* object) const {
    for (const auto& link : delegates_)
        if (auto delegate = link.lock(); delegate && dynamic_cast<const Object*>(delegate.get()) == object) return true;
    return false;
}

// True means the cache settled the request during the call; a load that has begun or waits gives
// false, and so does an empty URL.
bool LTURLRequest::send() { return LTURLRequestQueue::mainQueue()->sendRequest(self<LTURLRequest>()); }
bool LTURLRequest::sendSynchronously() {
    return LTURLRequestQueue::mainQueue()->sendSynchronousRequest(self<LTURLRequest>());
}
void LTURLRequest::cancel() { LTURLRequestQueue::mainQueue()->cancelRequest(self<LTURLRequest>()); }

URLRequest LTURLRequest::createNSURLRequest() {
    return LTURLRequestQueue::mainQueue()->createNSURLRequest(self<LTURLRequest>(), std::nullopt);
}

} // namespace zd
