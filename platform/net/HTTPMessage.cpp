/*
 * Builds messages through two factories, each filling only its own side and leaving the other at
 * its defaults, so a request has status code 0.
 */
#include "platform/net/HTTPMessage.h"

namespace zd {

HTTPMessage HTTPMessage::request(std::string method, URL url, HTTPVersion version) {
    HTTPMessage message;
    message.method_ = std::move(method);
    message.url_ = std::move(url);
    message.version_ = version;
    return message;
}

HTTPMessage HTTPMessage::response(int statusCode, std::string statusLine, HTTPVersion version, HTTPHeaders headers) {
    HTTPMessage message;
    // A new message counts as a request until this is cleared.
    message.isRequest_ = false;
    message.statusCode_ = statusCode;
    message.statusLine_ = std::move(statusLine);
    message.version_ = version;
    message.headers_ = std::move(headers);
    return message;
}

} // namespace zd
