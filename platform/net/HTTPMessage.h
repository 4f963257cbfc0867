// HTTPMessage: one HTTP request or response head.
//
// The request engine makes a request message from method, URL and version,
// sets its header fields and hands it to an HTTPStream. The stream answers
// the response head as a message of its own, complete once the blank line
// after the headers has arrived: status code, the whole status line, the
// version the server spoke and every header field (each Set-Cookie kept).
#pragma once

#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"

#include <string>

namespace zd {

enum class HTTPVersion { V1_0, V1_1 };

class HTTPMessage {
public:
    static HTTPMessage request(std::string method, URL url, HTTPVersion version = HTTPVersion::V1_1);
    static HTTPMessage response(int statusCode, std::string statusLine, HTTPVersion version, HTTPHeaders headers);

    bool isRequest() const { return isRequest_; }
    HTTPVersion version() const { return version_; }

    // Request side.
    const std::string& method() const { return method_; }
    const URL& url() const { return url_; }

    // Response side.
    int statusCode() const { return statusCode_; }
    // "HTTP/1.1 200 OK", without the line end.
    const std::string& statusLine() const { return statusLine_; }

    const HTTPHeaders& headers() const { return headers_; }
    HTTPHeaders& headers() { return headers_; }
    std::optional<std::string> header(std::string_view name) const { return headers_.value(name); }
    void setHeader(std::string_view name, std::string value) { headers_.set(name, std::move(value)); }

private:
    HTTPMessage() = default;

    bool isRequest_ = true;
    HTTPVersion version_ = HTTPVersion::V1_1;
    std::string method_;
    URL url_;
    int statusCode_ = 0;
    std::string statusLine_;
    HTTPHeaders headers_;
};

} // namespace zd
