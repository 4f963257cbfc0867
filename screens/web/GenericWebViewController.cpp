/*
 * Turns a query into a web screen: the constructor reads all the options into fields, and the
 * later view callbacks work from those. The first appearance starts the load, and both the start
 * and the finish of a load put the stored title back after the base class has run.
 */
#include "screens/web/GenericWebViewController.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"

#include <algorithm>

namespace zd {

namespace {

std::string text(const Value& value) { return std::string{value.stringValue()}; }

} // namespace

GenericWebViewController::GenericWebViewController(const std::string&, const Value& query) {
    const Value none;
    // A query that is not a dictionary makes every field null, so no option is looked up in it.
    auto field = [&](std::string_view key) -> const Value& { return query.isDictionary() ? query[key] : none; };
    url_ = LTIsPad() && !field("ipadurl").isNull() ? text(field("ipadurl")) : text(field("url"));
    tabTitle_ = text(field("title"));
    std::replace(tabTitle_.begin(), tabTitle_.end(), '_', ' ');
    setTitle(localizedString(tabTitle_));
    if (!field("image").isNull()) tabBarItem()->setImage(UIImage::imageNamed(text(field("image"))));
    hideNavBar_ = !field("hidenavbar").isNull();
    if (!field("tag").isNull()) tag_ = static_cast<long>(field("tag").integerValue());
    setHidesBottomBarWhenPushed(false);
}

void GenericWebViewController::loadView() {
    LTWebController::loadView();
    // The tag has waited in its field since the constructor, which runs before the view is loaded.
    if (tag_) view()->setTag(*tag_);
}

void GenericWebViewController::viewWillAppear(bool animated) {
    if (hideNavBar_)
        if (Ref<UINavigationController> navigation = navigationController())
            navigation->setNavigationBarHidden(true, false);
    if (!loaded_) {
        openURL(url_);
        // Set without waiting for the outcome, so a page that failed to load is not asked for
        // again when the screen reappears.
        loaded_ = true;
    }
    LTWebController::viewWillAppear(animated);
}

void GenericWebViewController::webViewDidStartLoad(UIWebView& webView) {
    LTWebController::webViewDidStartLoad(webView);
    setTitle(localizedString(tabTitle_));
}

void GenericWebViewController::webViewDidFinishLoad(UIWebView& webView) {
    LTWebController::webViewDidFinishLoad(webView);
    setTitle(localizedString(tabTitle_));
}

} // namespace zd
