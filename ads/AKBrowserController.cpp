/*
 * Shows a web page with a toolbar as a screen of its own. load may be called before the web view
 * exists; the address then waits until viewWillAppear builds the web view, connects its delegate
 * and starts loading. From then on the delegate's start, finish and failure callbacks lead to
 * refreshToolbar, which works out the buttons afresh from the web view's state. The browser owns
 * that delegate, while the delegate's browserController_ link back is weak, so that link does not
 * keep the browser alive.
 */
#include "ads/AKBrowserController.h"

#include "ads/AKIntrinsicImages.h"
#include "ads/AKOpener.h"
#include "ads/AKStatistics.h"
#include "ads/AKWebView.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIToolbar.h"

namespace zd {

// ---- The browser's web view delegate ---------------------------------------------------

bool AKBrowserWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView,
                                                                               const URLRequest& request,
                                                                               UIWebViewNavigationType type) {
    // Runs before the base class decides, so a navigation that is then refused has been passed on
    // for counting as well.
    countPersonsNavigation(request, type);
    return AKWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(webView, request, type);
}

void AKBrowserWebViewDelegate::webViewDidStartLoad(UIWebView&) {
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // A timing that is already there is left alone, so later pages do not restart it.
    if (!statistics.timingNamed("plpl")) statistics.startTimingNamed("plpl");
    refresh();
}

void AKBrowserWebViewDelegate::webViewDidFinishLoad(UIWebView& webView) {
    notePageShown();
    AKWebViewDelegate::webViewDidFinishLoad(webView);
    refresh();
}

// The toolbar still has to be refreshed after a failure; otherwise the spinner would keep the
// reload button's place.
void AKBrowserWebViewDelegate::webViewDidFailLoadWithError(UIWebView&, const Error&) { refresh(); }

void AKBrowserWebViewDelegate::refresh() {
    if (Ref<AKBrowserController> browser = browserController()) browser->refreshToolbar();
}

// ---- The browser -------------------------------------------------------------------------

AKBrowserController::AKBrowserController() = default;

AKBrowserController::~AKBrowserController() {
    // Removes the delayed close that appDidEnterForeground may have queued under this object.
    cancelPreviousPerformRequestsWithTarget(this);
    if (webView_) {
        // The delegate goes first, so that stopping the load cannot call back into a browser that
        // is being destroyed.
        webView_->setDelegate(nullptr);
        webView_->stopLoading();
    }
}

void AKBrowserController::loadView() {
    AKViewController::loadView();
    view()->setBackgroundColor(UIColor::whiteColor());
    // A browser sent to another program before any page loaded has nothing
    // to show when the person comes back.
    foreground_ = NotificationCenter::defaultCenter().observe(
        UIApplicationWillEnterForegroundNotification, [this](const Notification&) { appDidEnterForeground(); });
}

void AKBrowserController::appDidEnterForeground() {
    // With no web view delegate yet, no page can have loaded either, so that case closes the
    // browser too.
    if (webViewDelegate_ && webViewDelegate_->hasLoadedAtLeastOnce()) return;
    // The zero delay lets the notification finish before the screen closes. The weak reference
    // keeps the queued call from holding the browser, and passing this as target lets the
    // destructor cancel it.
    performAfterDelay(this, 0, [weak = weakSelf<AKBrowserController>()] {
        if (auto browser = weak.lock()) browser->relinquishScreen();
    });
}

void AKBrowserController::load(const std::optional<URL>& url, const std::optional<URL>& referringURL) {
    // A missing or empty address is dropped without disturbing a page on show or an address still
    // waiting.
    if (!url || url->isEmpty()) return;
    if (webView_) {
        loadNow(*url, referringURL);
        return;
    }
    // One address waits at a time. A second early call replaces the first together with its
    // referrer, even when the new referrer is empty.
    urlToLoad_ = url;
    referringURLToLoad_ = referringURL;
}

void AKBrowserController::loadNow(const URL& url, const std::optional<URL>& referringURL) {
    URLRequest request;
    request.url = url;
    if (referringURL && !referringURL->isEmpty()) request.headers.set("Referer", referringURL->absoluteString());
    webView_->loadRequest(request);
}

void AKBrowserController::viewWillAppear(bool animated) {
    AKViewController::viewWillAppear(animated);
    // The screen can appear more than once, for example after another one covered it. Everything
    // below is built the first time only, so the page and its history survive.
    if (webView_) return;
    const bool tablet = LTIsPad();
    const CGRect bounds = view()->bounds();
    const bool landscape = bounds.size.width > bounds.size.height;
    // A phone view of 480 by 320 gets a 30-point toolbar and a web view 290 high; turned to 320 by
    // 480 it gets 44 and 436. Later size changes are left to the autoresizing masks.
    const CGFloat toolbarHeight = tablet ? 44 : (landscape ? 30 : 44);

    webView_ = make<AKWebView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height - toolbarHeight));
    webView_->setDataDetectorTypes(UIDataDetectorTypeAll);
    webView_->setAutoresizingMask(tablet ? (UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight)
                                         : (UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight |
                                            UIViewAutoresizingFlexibleBottomMargin));
    webViewDelegate_ = make<AKBrowserWebViewDelegate>();
    webViewDelegate_->setBrowserController(self<AKBrowserController>());
    webViewDelegate_->setViewController(self<AKBrowserController>());
    webViewDelegate_->setOpeningWebView(webView_);
    webViewDelegate_->opener()->setDelegateManager(delegateManager());
    // Attached once its links are set and before the waiting load starts, so the first callbacks
    // already find the browser.
    webView_->setDelegate(webViewDelegate_);
    view()->addSubview(webView_);
    if (urlToLoad_) {
        // The toolbar does not exist yet. A callback arriving during this call gets no further
        // than the guard in refreshToolbar, and the refresh at the end of this method catches up.
        loadNow(*urlToLoad_, referringURLToLoad_);
        urlToLoad_.reset();
        referringURLToLoad_.reset();
    }

    toolbar_ = make<UIToolbar>(CGRectMake(0, bounds.size.height - toolbarHeight, bounds.size.width, toolbarHeight));
    UIViewAutoresizing mask =
        UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;
    if (!tablet) mask = mask | UIViewAutoresizingFlexibleHeight;
    toolbar_->setAutoresizingMask(mask);
    toolbar_->setTintColor(UIColor::blackColor());
    view()->addSubview(toolbar_);
    // Must come before refreshToolbar, which uses the buttons and the spinner without testing them
    // for null.
    createToolbarButtons();
    refreshToolbar();
}

Ref<UIBarButtonItem> AKBrowserController::buttonWithImage(const Ref<UIImage>& image, const std::string& name,
                                                          CGFloat width, bool enabled,
                                                          void (AKBrowserController::*action)()) {
    auto button = make<UIBarButtonItem>(image, UIBarButtonItemStylePlain,
                                        UIAction(self<AKBrowserController>(), action));
    button->setWidth(width);
    button->setEnabled(enabled);
    // The button shows just an image, so this label is its only text for assistive technology.
    button->setAccessibilityLabel(name);
    return button;
}

void AKBrowserController::createToolbarButtons() {
    Ref<AKBrowserController> me = self<AKBrowserController>();
    flexibleSpaceButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace);
    backButton_ = buttonWithImage(AKIntrinsicImages::browserBackButton(), "Back", 27, false, &AKBrowserController::back);
    forwardButton_ =
        buttonWithImage(AKIntrinsicImages::browserForwardButton(), "Forward", 27, false, &AKBrowserController::forward);
    reloadButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &AKBrowserController::reload));
    reloadButton_->setWidth(27);
    reloadButton_->setAccessibilityLabel("Reload");
    spinner_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    spinner_->setFrame(CGRectMake(0, 0, 20, 20));
    spinnerContainingButton_ = make<UIBarButtonItem>(spinner_);
    spinnerContainingButton_->setWidth(20);
    spinnerContainingButton_->setAccessibilityLabel("Spinner");
    browserButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(me, &AKBrowserController::openInBrowser));
    browserButton_->setWidth(27);
    // Starts disabled, like Back and Forward; refreshToolbar enables each one when the web view's
    // state allows it.
    browserButton_->setEnabled(false);
    browserButton_->setAccessibilityLabel("Open in Browser");
    // relinquishScreen is a member of AKViewController, so the target is cast to that class to
    // match the member pointer.
    doneButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemDone, UIAction(std::static_pointer_cast<AKViewController>(me), &AKViewController::relinquishScreen));
    doneButton_->setStyle(UIBarButtonItemStyleDone);
    doneButton_->setAccessibilityLabel("Done");
}

void AKBrowserController::refreshToolbar() {
    // The web view's callbacks can come before the toolbar is built.
    if (!toolbar_ || !webView_) return;
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
    const bool loading = webView_->isLoading();
    if (loading) spinner_->startAnimating();
    else spinner_->stopAnimating();
    browserButton_->setEnabled(!loading);
    // The whole list is set again because the fifth place alternates between spinner and reload
    // button. One flexible space item serves all four gaps.
    toolbar_->setItems({backButton_, flexibleSpaceButton_, forwardButton_, flexibleSpaceButton_,
                        loading ? spinnerContainingButton_ : reloadButton_, flexibleSpaceButton_, browserButton_,
                        flexibleSpaceButton_, doneButton_});
}

void AKBrowserController::back() {
    // Asks the web view again, since its history may have changed after the button was last
    // refreshed.
    if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void AKBrowserController::forward() {
    if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void AKBrowserController::reload() {
    if (webView_) webView_->reload();
}

void AKBrowserController::stop() {
    if (webView_) webView_->stopLoading();
}

void AKBrowserController::openInBrowser() {
    if (!webView_) return;
    auto opener = make<AKOpener>();
    opener->setDelegateManager(delegateManager());
    // Takes the address of the web view's current request, which after following links need not be
    // the one given to load.
    opener->openApp(webView_->request().url);
    AKStatistics::sharedStatistics().setFlagWithParameterName("pcbo");
}

void AKBrowserController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    AKViewController::didRotateFromInterfaceOrientation(from);
    // Before the first appearance there is no page to tell about the rotation.
    if (webView_) AKWebViewDelegate::notifyWebViewOfOrientationChange(*webView_, interfaceOrientation());
}

} // namespace zd
