// Any bytes as one "Set-Cookie" value. A cookie that is kept belongs to the
// host that set it, and its saved form reads back as the same cookie.
#include "platform/net/HTTPCookie.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    static const zd::URL url = *zd::URL::parse("http://www.forum.example/board/thread.php");
    std::optional<zd::HTTPCookie> cookie = zd::HTTPCookie::fromSetCookie(line, url, zd::Date{1.0e9});
    if (!cookie) return 0;
    const std::string& domain = cookie->domain();
    const std::string host = "www.forum.example";
    bool covers = domain == host || (host.size() > domain.size() && host.ends_with(domain) &&
                                      host[host.size() - domain.size() - 1] == '.');
    if (!covers) std::abort();
    std::optional<zd::HTTPCookie> saved = zd::HTTPCookie::fromProperties(cookie->properties());
    if (!saved || saved->name() != cookie->name() || saved->value() != cookie->value() ||
        saved->domain() != cookie->domain() || saved->path() != cookie->path() ||
        saved->isHostOnly() != cookie->isHostOnly() || saved->isSecure() != cookie->isSecure())
        std::abort();
    return 0;
}
