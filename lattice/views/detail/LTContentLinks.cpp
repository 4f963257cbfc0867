/*
 * Hands a tapped URL to the one handler shared through a function-local static, which exists from
 * first use, and logs the URL when that handler is empty.
 */
#include "lattice/views/detail/LTContentLinks.h"

#include "platform/foundation/Log.h"

namespace zd {

namespace {
std::function<void(const std::string&)>& handler() {
    static std::function<void(const std::string&)> current;
    return current;
}
} // namespace

void LTOpenContentLink(const std::string& URL) {
    if (handler()) {
        handler()(URL);
        return;
    }
    zlog("Opening: %s", URL.c_str());
}

void LTSetContentLinkHandler(std::function<void(const std::string&)> newHandler) { handler() = std::move(newHandler); }

} // namespace zd
