// Any bytes as the "WWW-Authenticate" fields of a 401 reply (one field a
// line). A challenge the client takes up must give an answer it can send.
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zd::HTTPHeaders headers;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        headers.add("WWW-Authenticate", std::string(text.substr(start, end - start)));
        start = end + 1;
    }
    auto authentication =
        zd::HTTPAuthentication::fromResponse(zd::HTTPMessage::response(401, "HTTP/1.1 401", zd::HTTPVersion::V1_1, headers));
    if (!authentication || !authentication->isSupported()) return 0;
    zd::HTTPMessage request = zd::HTTPMessage::request("GET", *zd::URL::parse("http://127.0.0.1/private"));
    if (!authentication->apply(request, "ann", "secret")) return 0;
    // The answer is one header line: nothing from the challenge breaks it.
    for (char c : request.headers()["Authorization"])
        if (c == '\r' || c == '\n' || c == '\0') std::abort();
    return 0;
}
