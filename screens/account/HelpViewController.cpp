/*
 * Shows a web page whose address is put together anew at each appearance from a program-wide
 * setting, the options, the bundle and the locale. loadView makes the web view that the later
 * callbacks use without a check, so it must have run before them. Hiding the navigation bar in
 * viewWillAppear is paired with showing it in viewWillDisappear, because the bar belongs to the
 * navigation controller and not to this screen.
 */
#include "screens/account/HelpViewController.h"

#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/StringEncoding.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWebView.h"
#include "screens/common/ContentWebViewDelegate.h"
#include "screens/common/ScreenRotation.h"

#include <cstdlib>

namespace zd {

namespace {

// One string for all instances, made on first use; a change reaches a screen that is already open
// only at its next viewWillAppear.
std::string& helpPageSetting() {
    static std::string url;
    return url;
}

// An & or = left raw inside a value would split the query; the marks listed are those RFC 3986
// leaves unreserved beside letters and digits.
std::string queryValue(std::string_view text) { return percentEscapeBytes(text, "-._~"); }

} // namespace

HelpViewController::HelpViewController() {
    setTitle(localizedString("Help"));
    navigationItem()->setTitle(localizedString("Help"));
    setTabBarItem(make<UITabBarItem>(localizedString("Help"), UIImage::imageNamed("tabHelp.png"), 0));
}

HelpViewController::~HelpViewController() = default;

void HelpViewController::setHelpPageURL(std::string url) { helpPageSetting() = std::move(url); }

std::string HelpViewController::helpPageURL() {
    if (!helpPageSetting().empty()) return helpPageSetting();
    return ZDFormDataRequest::centralServiceBaseURL() + "/help/";
}

std::string HelpViewController::helpAddress() {
    const Value& options = DataManager::sharedDataManager()->options();
    // The key's presence decides, and nothing is appended: version and locale do not go with this
    // address.
    if (options.contains("ZD_HELP_URL")) return std::string(options["ZD_HELP_URL"].stringValue());
    std::string branded = zdIsBranded ? std::string(options["ZD_BRANDED_FORUM_ID"].stringValue()) : "0";
    const Bundle& bundle = Bundle::main();
    // The page's own address ends in "/help/", and the query opens with
    // "/?": the doubled slash is what the central service expects.
    return helpPageURL() + "/?b=" + queryValue(branded) + "&bs=" + queryValue(bundle.shortVersion()) +
           "&bv=" + queryValue(bundle.version()) + "&l=" + queryValue(Locale::currentIdentifier());
}

void HelpViewController::loadView() {
    LTViewController::loadView();
    webView_ = make<UIWebView>(view()->frame());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_->setDelegate(ContentWebViewDelegate::shared());
    view()->addSubview(webView_);
}

void HelpViewController::viewWillAppear(bool animated) {
    if (Ref<UINavigationController> navigation = navigationController()) navigation->setNavigationBarHidden(true);
    // An address that does not parse starts no load, and the rest of the appearance goes on.
    if (std::optional<URL> url = URL::parse(helpAddress())) {
        URLRequest request;
        request.url = *url;
        webView_->loadRequest(request);
    }
    LTViewController::viewWillAppear(animated);
}

void HelpViewController::viewWillDisappear(bool animated) {
    if (Ref<UINavigationController> navigation = navigationController()) {
        navigation->setNavigationBarHidden(false);
        // Under any other kind of style sheet the bar comes back with the tint it had.
        if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
            navigation->navigationBar()->setTintColor(sheet->navigationBarTintColor());
    }
    LTViewController::viewWillDisappear(animated);
}

void HelpViewController::viewDidAppear(bool animated) {
    LTViewController::viewDidAppear(animated);
    // loadView sized the web view from view()->frame(), which is in the superview's coordinates;
    // bounds is the view's own space, so this fits the web view to the size the view has now.
    webView_->setFrame(view()->bounds());
}

void HelpViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTViewController::didRotateFromInterfaceOrientation(from);
    webView_->setFrame(view()->bounds());
}

bool HelpViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

} // namespace zd
