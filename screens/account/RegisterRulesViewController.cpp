#include "screens/account/RegisterRulesViewController.h"

#include "core/state/DataManager.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIWebView.h"

namespace zd {

RegisterRulesViewController::RegisterRulesViewController(const Value& query)
    : rules_(query.isDictionary() ? query["rules"].stringValue() : std::string()) {
    setTitle(localizedString("Forum Rules"));
}

void RegisterRulesViewController::loadView() {
    LTViewController::loadView();
    CGRect bounds = view()->bounds();
    webView_ = make<UIWebView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height - 40));
    view()->addSubview(webView_);
    std::optional<URL> base;
    if (std::optional<std::string> forum = DataManager::sharedDataManager()->forumRequestURL()) {
        std::string address = *forum;
        if (!address.ends_with('/')) address += '/';
        base = URL::parse(address);
    }
    webView_->loadHTMLString(rules_, base);
}

} // namespace zd
