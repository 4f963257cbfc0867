/*
 * Makes a web view that loads the forum's ad page for a named place, and passes its navigation
 * questions on to the shared content rule.
 */
#include "screens/common/HouseAd.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "screens/common/ContentWebViewDelegate.h"

namespace zd {

Ref<UIWebView> HouseAd::makeView(const std::string& place, long tag, const Ref<UIWebViewDelegate>& delegate) {
    auto ad = make<UIWebView>(CGRectMake(0, 0, LTScreenBounds().size.width, Height));
    ad->setTag(tag);
    ad->setDelegate(delegate);
    ad->setAllowsPageScripts(false);
    const std::string forum = DataManager::sharedDataManager()->forumRequestURL().value_or(std::string());
    // If the address does not parse, nothing is loaded and the caller still gets a view, with its
    // tag and delegate set.
    if (std::optional<URL> page = URL::parse(forum + "/zendrel/ad.php?p=" + place)) {
        URLRequest request;
        request.url = *page;
        ad->loadRequest(request);
    }
    return ad;
}

bool HouseAd::shouldStartLoad(UIWebView& webView, const URLRequest& request, UIWebViewNavigationType type) {
    return ContentWebViewDelegate::shouldStartLoad(webView, request, type);
}

} // namespace zd
