// Any bytes as a URL: an address typed in, a link in a post, a "Location"
// header. A URL that parses writes out as text that parses to the same
// parts and the same text, and so does one resolved against it.
#include "platform/net/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool sameParts(const zd::URL& a, const zd::URL& b) {
    return a.scheme() == b.scheme() && a.user() == b.user() && a.password() == b.password() &&
           a.hasUserInfo() == b.hasUserInfo() && a.host() == b.host() && a.port() == b.port() &&
           a.path() == b.path() && a.query() == b.query() && a.hasQuery() == b.hasQuery() &&
           a.fragment() == b.fragment() && a.absoluteString() == b.absoluteString();
}

// Written out, the URL reads back as itself.
void checkRoundTrip(const zd::URL& url) {
    std::optional<zd::URL> again = zd::URL::parse(url.absoluteString());
    if (!again || !sameParts(url, *again)) std::abort();
    if (url.port() && (*url.port() < 0 || *url.port() > 65535)) std::abort();
    if ((url.scheme() == "http" || url.scheme() == "https") && (url.host().empty() || url.path().empty()))
        std::abort();
    // What goes on the wire carries no fragment.
    if (url.wireString().find('#') != std::string::npos) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<zd::URL> url = zd::URL::parse(text)) checkRoundTrip(*url);
    static const zd::URL base = *zd::URL::parse("https://www.forum.example/board/forumdisplay.php?f=2#top");
    if (std::optional<zd::URL> resolved = base.resolve(text)) checkRoundTrip(*resolved);
    return 0;
}
