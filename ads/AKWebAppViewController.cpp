/*
 * Shows a web page over the whole screen and tells it when it is shown and hidden. An address or
 * HTML given before the web view exists is kept until viewWillAppear builds the view, connects its
 * delegate and loads it; later loads go straight to the view. "onshow" needs both an appeared
 * screen and a finished load, in either order. When the screen is destroyed, the delegate keeps
 * the web view for two more seconds.
 */
#include "ads/AKWebAppViewController.h"

#include "ads/AKIdentifierUtilities.h"
#include "ads/AKIntrinsicImages.h"
#include "ads/AKNotificationCenter.h"
#include "ads/AKObjectPrivate.h"
#include "ads/AKOpener.h"
#include "ads/AKRequest.h"
#include "ads/AKStatistics.h"
#include "ads/AKWebView.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/foundation/Device.h"

namespace zd {

// ---- The page's delegate -----------------------------------------------------------------

AKWebAppWebViewDelegate::~AKWebAppWebViewDelegate() = default;

bool AKWebAppWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView,
                                                                              const URLRequest& request,
                                                                              UIWebViewNavigationType type) {
    // Counted before the base class decides, so a link that is then refused still counts.
    countPersonsNavigation(request, type);
    return AKWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(webView, request, type);
}

// The base class calls this for the first finished load only, so later loads do not touch the
// spinner.
void AKWebAppWebViewDelegate::loadedFirstPage(UIWebView&) {
    if (Ref<AKWebAppViewController> screen = webApp()) screen->dropLoadingSpinner();
}

void AKWebAppWebViewDelegate::webViewDidFinishLoad(UIWebView& webView) {
    webView_ = cast<AKWebView>(webView.self<UIWebView>());
    notePageShown();
    // The base class goes first, so the page is sent its orientation before "onshow".
    AKWebViewDelegate::webViewDidFinishLoad(webView);
    postOnShowEvent();
}

void AKWebAppWebViewDelegate::setPendingOnShow(bool pending) {
    pendingOnShow_ = pending;
    Ref<AKWebAppViewController> screen = webApp();
    // Covers a page that finished loading before the screen appeared. If it is still loading, the
    // flag waits for webViewDidFinishLoad.
    if (screen && screen->webView() && !screen->webView()->isLoading()) postOnShowEvent();
}

void AKWebAppWebViewDelegate::postOnShowEvent() {
    // calledOnShow_ is not cleared again, so a reload or a second appearance sends no second
    // "onshow".
    if (!pendingOnShow_ || calledOnShow_) return;
    Ref<AKWebAppViewController> screen = webApp();
    if (!screen || !screen->webView()) return;
    AKNotificationCenter::postJSNotification(
        "onshow",
        Value(Dictionary{{"version", AKRequest::sdkVersion()}, {"device", Device::current().machine()}}),
        *screen->webView());
    pendingOnShow_ = false;
    calledOnShow_ = true;
}

void AKWebAppWebViewDelegate::releaseWithWebView(const Ref<AKWebView>& webView) {
    // The screen is detached first, so a load that finishes during the delay finds no spinner to
    // drop and posts no "onshow".
    webApp_.reset();
    setViewController(nullptr);
    Ref<AKWebAppWebViewDelegate> keep = self<AKWebAppWebViewDelegate>();
    // The block owns both the delegate and the web view. The delegate has to live that long,
    // because its destructor cancels its delayed calls. It is removed from the web view before the
    // last load, which therefore does not reach it.
    performAfterDelay(this, 2, [keep, webView] {
        webView->setDelegate(nullptr);
        webView->loadHTMLString("", std::nullopt);
    });
}

// ---- The screen --------------------------------------------------------------------------

AKWebAppViewController::AKWebAppViewController()
    : loadingSpinner_(make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite)) {}

AKWebAppViewController::~AKWebAppViewController() {
    // A screen that never reached viewWillAppear has neither object and nothing to release.
    if (webViewDelegate_ && webView_) webViewDelegate_->releaseWithWebView(webView_);
}

// A missing or empty address is ignored and leaves an earlier pending one in place.
void AKWebAppViewController::load(const std::optional<URL>& url) {
    if (!url || url->isEmpty()) return;
    if (webView_) {
        URLRequest request;
        request.url = *url;
        webView_->loadRequest(request);
        return;
    }
    urlToLoad_ = url;
}

void AKWebAppViewController::loadHTML(const std::string& html, const std::optional<URL>& baseURL) {
    if (webView_) {
        webView_->loadHTMLString(html, baseURL);
        return;
    }
    htmlToLoad_ = html;
    htmlBaseURLToLoad_ = baseURL;
}

void AKWebAppViewController::viewWillAppear(bool animated) {
    AKViewController::viewWillAppear(animated);
    // The views are built once. When the screen appears again, its page is kept as it was.
    if (webView_) return;
    const CGRect bounds = view()->bounds();
    webView_ = make<AKWebView>(bounds);
    view()->addSubview(webView_);
    webViewDelegate_ = make<AKWebAppWebViewDelegate>();
    webViewDelegate_->setWebApp(self<AKWebAppViewController>());
    webViewDelegate_->setViewController(self<AKWebAppViewController>());
    webViewDelegate_->setOpeningWebView(openingWebView());
    webViewDelegate_->opener()->setAdController(adController_);
    webViewDelegate_->opener()->setDelegateManager(delegateManager());
    // The delegate is attached fully set up and before anything loads, because the first
    // navigation already goes through its opener and view controller.
    webView_->setDelegate(webViewDelegate_);
    // If both an address and HTML were stored, the address wins and the HTML is discarded below.
    if (urlToLoad_) {
        URLRequest request;
        request.url = *urlToLoad_;
        webView_->loadRequest(request);
    } else if (htmlToLoad_) {
        webView_->loadHTMLString(*htmlToLoad_, htmlBaseURLToLoad_);
    }
    urlToLoad_.reset();
    htmlToLoad_.reset();
    htmlBaseURLToLoad_.reset();

    closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    closeButton_->setImage(AKIntrinsicImages::closeButton(), UIControlStateNormal);
    closeButton_->setFrame(CGRectMake(0, 0, 32, 32));
    closeButton_->setShowsTouchWhenHighlighted(true);
    closeButton_->setAccessibilityLabel("Close");
    // The action is bound to the base class method. It is virtual, so a subclass that overrides
    // relinquishScreen gets its own version called.
    closeButton_->addTarget(UIAction(std::static_pointer_cast<AKViewController>(self<AKWebAppViewController>()),
                                     &AKViewController::relinquishScreen),
                            UIControlEventTouchUpInside);
    // Added after the web view so that it lies above the page and can be tapped.
    view()->addSubview(closeButton_);

    if (loadingSpinner_) {
        // Centres a 20 point square: in bounds of 320 by 480 its origin is (150, 230). The
        // flexible side margins keep it centred across when the width changes.
        loadingSpinner_->setFrame(CGRectMake((bounds.size.width - 20) / 2, (bounds.size.height - 20) / 2, 20, 20));
        loadingSpinner_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                             UIViewAutoresizingFlexibleRightMargin);
        loadingSpinner_->startAnimating();
        view()->addSubview(loadingSpinner_);
    }
}

void AKWebAppViewController::dropLoadingSpinner() {
    if (!loadingSpinner_) return;
    loadingSpinner_->removeFromSuperview();
    // Letting the spinner go makes later calls return at once.
    loadingSpinner_.reset();
}

void AKWebAppViewController::viewDidAppear(bool animated) {
    AKViewController::viewDidAppear(animated);
    // Runs even when the base method returned early; postOnShowEvent prevents a repeat.
    if (webViewDelegate_) webViewDelegate_->setPendingOnShow(true);
}

void AKWebAppViewController::viewDidDisappear(bool animated) {
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // The timings end before the page hears "onhide", so its handler runs after they stop.
    statistics.endTimingNamed("plpd");
    statistics.endTimingNamed("pcl");
    if (webView_) AKNotificationCenter::postJSNotification("onhide", Value(), *webView_);
    AKViewController::viewDidDisappear(animated);
}

void AKWebAppViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    AKViewController::didRotateFromInterfaceOrientation(from);
    // The page gets the orientation now in effect, not the one rotated from.
    if (webView_) AKWebViewDelegate::notifyWebViewOfOrientationChange(*webView_, interfaceOrientation());
}

} // namespace zd
