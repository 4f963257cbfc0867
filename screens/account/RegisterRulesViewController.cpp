/*
 * Shows HTML handed over by the opener in a web view with page scripts turned off. The text and
 * the view may arrive in either order: setRules stores the text and loads it if the view exists,
 * and loadView loads whatever is stored.
 */
#include "screens/account/RegisterRulesViewController.h"

#include "core/state/DataManager.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIWebView.h"
#include "screens/common/ContentWebViewDelegate.h"

namespace zd {

RegisterRulesViewController::RegisterRulesViewController() { setTitle(localizedString("Forum Rules")); }

void RegisterRulesViewController::setRules(std::string HTML) {
    rules_ = std::move(HTML);
    if (webView_) loadRules();
}

void RegisterRulesViewController::loadView() {
    LTViewController::loadView();
    CGRect bounds = view()->bounds();
    webView_ = make<UIWebView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height - 40));
    // As wide as the screen and 40 short of its foot in every orientation.
    webView_->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    webView_->setDelegate(ContentWebViewDelegate::shared());
    webView_->setAllowsPageScripts(false);
    view()->addSubview(webView_);
    loadRules();
}

void RegisterRulesViewController::loadRules() {
    std::optional<URL> base;
    if (std::optional<std::string> forum = DataManager::sharedDataManager()->forumRequestURL()) {
        std::string address = *forum;
        // Without the final slash, resolving a relative link would drop the last path segment:
        // "rules.css" against "/board" gives "/rules.css", against "/board/" it gives
        // "/board/rules.css".
        if (!address.ends_with('/')) address += '/';
        base = URL::parse(address);
    }
    webView_->loadHTMLString(rules_, base);
}

} // namespace zd
