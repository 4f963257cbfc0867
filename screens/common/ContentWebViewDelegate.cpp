#include "screens/common/ContentWebViewDelegate.h"

#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/Log.h"

#include <strings.h>

namespace zd {

const Ref<ContentWebViewDelegate>& ContentWebViewDelegate::shared() {
    static const Ref<ContentWebViewDelegate> delegate = make<ContentWebViewDelegate>();
    return delegate;
}

bool ContentWebViewDelegate::shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type) {
    const std::string& address = request.url.absoluteString();
    if (type == UIWebViewNavigationTypeLinkClicked) {
        LTOpenContentURL(address);
        return false;
    }
    const std::string& scheme = request.url.scheme();
    for (const char* web : {"http", "https", "about"})
        if (strcasecmp(scheme.c_str(), web) == 0) return true;
    zlog("Refusing a web page's own navigation to %s", address.c_str());
    return false;
}

} // namespace zd
