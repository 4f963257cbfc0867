#include "screens/common/ContentWebViewDelegate.h"

#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/Log.h"

#include <strings.h>

namespace zd {

namespace {

bool isWebScheme(const URL& url) {
    for (const char* web : {"http", "https", "about"})
        if (strcasecmp(url.scheme().c_str(), web) == 0) return true;
    return false;
}

} // namespace

const Ref<ContentWebViewDelegate>& ContentWebViewDelegate::shared() {
    static const Ref<ContentWebViewDelegate> delegate = make<ContentWebViewDelegate>(/*framesLoad=*/false);
    return delegate;
}

const Ref<ContentWebViewDelegate>& ContentWebViewDelegate::framedPage() {
    static const Ref<ContentWebViewDelegate> delegate = make<ContentWebViewDelegate>(/*framesLoad=*/true);
    return delegate;
}

bool ContentWebViewDelegate::isOwnPage(UIWebView& webView, const URLRequest& request) {
    return request.url == webView.request().url;
}

bool ContentWebViewDelegate::shouldStartLoad(UIWebView& webView, const URLRequest& request,
                                             UIWebViewNavigationType type) {
    if (type == UIWebViewNavigationTypeLinkClicked) {
        LTOpenContentURL(request.url.absoluteString());
        return false;
    }
    if (isWebScheme(request.url) && isOwnPage(webView, request)) return true;
    zlog("Refusing a web page's own navigation to %s", request.url.absoluteString().c_str());
    return false;
}

bool ContentWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView,
                                                                            const URLRequest& request,
                                                                            UIWebViewNavigationType type) {
    // The engine does not say yet which frame a navigation is for, so a page
    // whose frames load lets every web address through; its web view keeps
    // the page itself where it is.
    if (framesLoad_ && type != UIWebViewNavigationTypeLinkClicked && isWebScheme(request.url)) return true;
    return shouldStartLoad(webView, request, type);
}

} // namespace zd
