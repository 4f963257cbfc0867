/*
 * Shows one web page between an optional header and a toolbar, and keeps the title, the spinner
 * and the reload or stop button in step with the load. An address comes in through the navigator,
 * a saved state or a direct call, and ends in openRequest, which makes the view exist before it
 * loads. The web view then asks whether each navigation may go on and reports its start, finish or
 * failure. The address under way is held from that permission until the load ends, so sharing and
 * saving see the page that is coming and not the one before.
 */
#include "lattice/web/LTWebController.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTWindowAdditions.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/views/LTErrorView.h"
#include "lattice/views/LTContentLinks.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

#include <utility>
#include <strings.h>

namespace zd {

namespace {

constexpr const char* BlankPage = "about:blank";

// Two null items do not count as the same, so an empty bar slot is not mistaken for the spinner
// when activityItem_ is null too.
bool sameItem(const Ref<UIBarButtonItem>& a, const Ref<UIBarButtonItem>& b) { return a && a == b; }

} // namespace

LTWebController::LTWebController() { setHidesBottomBarWhenPushed(true); }

// The web view and the sheet are reference-counted and can outlive this controller when another
// owner holds them, so neither is left with it as its delegate.
LTWebController::~LTWebController() {
    if (webView_) webView_->setDelegate(nullptr);
    if (actionSheet_) actionSheet_->setDelegate({});
}

bool LTWebController::isWebAddress(const std::string& URL) {
    auto parsed = zd::URL::parse(URL);
    return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

std::optional<URLRequest> LTWebController::requestFromQuery(const Value& query) {
    if (!query.isDictionary()) return std::nullopt;
    const Value& given = query["request"];
    URLRequest request;
    const Value& address = given.isDictionary() ? given["URL"] : given;
    if (!address.isString()) return std::nullopt;
    auto url = zd::URL::parse(address.string());
    if (!url) return std::nullopt;
    request.url = *url;
    if (given.isDictionary() && given["headers"].isDictionary())
        for (const auto& [name, value] : given["headers"].dictionary())
            request.headers.set(std::string{name}, std::string{value.stringValue()});
    return request;
}

// The address checked is the one that will be loaded. An application URL whose query requests an
// http page is therefore accepted, while an http URL whose query requests a mailto address gets
// null.
Ref<LTWebController> LTWebController::makeForNavigatorURL(const std::string& URL, const Value& query) {
    std::optional<URLRequest> request = requestFromQuery(query);
    const std::string address = request ? request->url.absoluteString() : URL;
    // "*" catches every path the map has no screen for; only web pages
    // belong here.
    if (!isWebAddress(address)) {
        // Every address without a screen of its own ends here, many per
        // forum screen: a trace, not news.
        zdebug("Not opening %s: no screen shows it", address.c_str());
        return nullptr;
    }
    auto controller = make<LTWebController>();
    if (request)
        controller->openRequest(*request);
    else
        controller->openURL(URL);
    return controller;
}

// ---- Loading

void LTWebController::openURL(const std::string& URL) {
    // An address that does not parse is logged and dropped before the view is touched, so the page
    // already shown stays.
    auto url = zd::URL::parse(URL);
    if (!url) {
        zlog("Not opening %s: not an address", URL.c_str());
        return;
    }
    URLRequest request;
    request.url = *url;
    openRequest(request);
}

void LTWebController::openRequest(const URLRequest& request) {
    // Asking for the view runs loadView on first use, and that creates webView_. Without this line
    // a new controller would load into a null web view.
    view();
    webView_->loadRequest(request);
}

std::string LTWebController::URL() const {
    // loadingURL_ is set when a navigation is allowed and cleared when it finishes or fails.
    // Outside that span the web view's own request answers, and before the view exists the result
    // is empty.
    if (loadingURL_) return loadingURL_->absoluteString();
    return webView_ ? webView_->request().url.absoluteString() : std::string();
}

// ---- View

void LTWebController::loadView() {
    LTModelViewController::loadView();
    const CGRect bounds = view()->bounds();
    // This frame is only a start: placeWebView fits the page between header and toolbar when the
    // screen appears.
    webView_ = make<UIWebView>(LTToolbarNavigationFrame());
    webView_->setDelegate(self<LTWebController>());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_->setScalesPageToFit(true);
    view()->addSubview(webView_);

    auto spinner = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    spinner->sizeToFit();
    spinner->startAnimating();
    activityItem_ = make<UIBarButtonItem>(std::static_pointer_cast<UIView>(spinner));

    auto self = this->self<LTWebController>();
    backButton_ = make<UIBarButtonItem>(LTURLCache::sharedCache()->imageForURL(BackIconURL),
                                        UIBarButtonItemStylePlain, UIAction(self, &LTWebController::backAction));
    backButton_->setTag(BackTag);
    backButton_->setEnabled(false);
    backButton_->setAccessibilityLabel(LTLocalizedString("Back"));
    forwardButton_ = make<UIBarButtonItem>(LTURLCache::sharedCache()->imageForURL(ForwardIconURL),
                                           UIBarButtonItemStylePlain, UIAction(self, &LTWebController::forwardAction));
    forwardButton_->setTag(ForwardTag);
    forwardButton_->setEnabled(false);
    forwardButton_->setAccessibilityLabel(LTLocalizedString("Forward"));
    refreshButton_ =
        make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(self, &LTWebController::refreshAction));
    // Reload and stop carry the same tag because they take turns in one toolbar slot. The load
    // callbacks look up ReloadTag and put the other button there, so a different tag on either
    // would break the swap.
    refreshButton_->setTag(ReloadTag);
    stopButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemStop, UIAction(self, &LTWebController::stopAction));
    stopButton_->setTag(ReloadTag);
    actionButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(self, &LTWebController::shareAction));

    const CGFloat toolbarHeight = LTToolbarHeight();
    toolbar_ = make<UIToolbar>(
        CGRectMake(0, bounds.size.height - toolbarHeight, bounds.size.width, toolbarHeight));
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    toolbar_->setTintColor(LTSheet().toolbarTintColor());
    auto space = [] { return make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace); };
    // Loading begins with reload in the shared slot, so stopButton_ is left out here. The spinner
    // is absent too, as it belongs to the navigation bar.
    toolbar_->setItems({backButton_, space(), forwardButton_, space(), refreshButton_, space(), actionButton_});
    view()->addSubview(toolbar_);
}

void LTWebController::viewWillAppear(bool animated) {
    LTModelViewController::viewWillAppear(animated);
    // The bounds may have changed since loadView or since the screen was last shown, so the bars
    // are measured again.
    updateToolbarWithOrientation();
}

void LTWebController::viewWillDisappear(bool animated) {
    if (Ref<UIWindow> window = view()->window()) window->makeKeyWindow();
    LTModelViewController::viewWillDisappear(animated);
}

// Drops what loadView built, and the header with it, so an owner must set its header again after a
// reload. The toolbar actions and the placing methods test for null and do nothing until the view
// is back.
void LTWebController::viewDidUnload() {
    LTModelViewController::viewDidUnload();
    if (webView_) webView_->setDelegate(nullptr);
    webView_ = nullptr;
    toolbar_ = nullptr;
    headerView_ = nullptr;
    backButton_ = forwardButton_ = refreshButton_ = stopButton_ = actionButton_ = activityItem_ = nullptr;
}

void LTWebController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                                 double duration) {
    LTModelViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // Runs inside the rotation's animation, so toolbar and page move along with the turning
    // screen. The toolbar height is asked for again here because it can differ between
    // orientations.
    updateToolbarWithOrientation();
}

bool LTWebController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return LTIsSupportedOrientation(orientation);
}

Ref<UIView> LTWebController::rotatingFooterView() { return toolbar_; }

void LTWebController::updateToolbarWithOrientation() {
    if (!toolbar_) return;
    const CGRect bounds = view()->bounds();
    const CGFloat toolbarHeight = LTToolbarHeight();
    CGRect bar = toolbar_->frame();
    // Only the vertical place and the height are set; the width follows from the autoresizing
    // mask. In a view 480 high with a toolbar of 44 the bar starts at 436.
    bar.origin.y = bounds.size.height - toolbarHeight;
    bar.size.height = toolbarHeight;
    toolbar_->setFrame(bar);
    // Must come after the toolbar has its new frame, since placeWebView subtracts that height.
    placeWebView();
}

// The header takes the top of the screen and the page the rest above the
// toolbar: this web view keeps no document view to slide it into.
void LTWebController::placeWebView() {
    if (!webView_ || !toolbar_) return;
    const CGRect bounds = view()->bounds();
    const CGFloat header = headerView_ ? headerView_->frame().size.height : 0;
    CGRect frame = webView_->frame();
    frame.origin.y = header;
    frame.size.width = bounds.size.width;
    // With a view 480 high, a toolbar of 44 and a header of 30, the page starts at 30 and is 406
    // high, which ends it at 436, the toolbar's top.
    frame.size.height = bounds.size.height - toolbar_->frame().size.height - header;
    webView_->setFrame(frame);
}

void LTWebController::setHeaderView(const Ref<UIView>& header) {
    // Setting the same header again changes nothing, so it is neither removed nor resized.
    if (header == headerView_) return;
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = header;
    // Forces loadView, because the header takes its width from webView_ just below.
    view();
    if (headerView_) {
        CGRect frame = headerView_->frame();
        // The header keeps its own height and gives up its position and width: one of 10 by 30
        // becomes as wide as the page and 30 high.
        headerView_->setFrame(CGRectMake(0, 0, webView_->frame().size.width, frame.size.height));
        headerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        view()->addSubview(headerView_);
    }
    // Also runs for a null header, which gives the space at the top back to the page.
    placeWebView();
}

// ---- Saved state

bool LTWebController::persistView(Dictionary& state) {
    const std::string address = URL();
    // Returns before the base class writes anything, so a controller without an address leaves the
    // state untouched.
    if (address.empty()) return false;
    LTModelViewController::persistView(state);
    state.set("URL", address);
    return true;
}

void LTWebController::restoreView(const Dictionary& state) {
    LTModelViewController::restoreView(state);
    const Value* saved = state.find("URL");
    if (!saved || !saved->isString()) return;
    std::string address{saved->string()};
    // An empty address or the blank page is not worth a load, so the view is not even created for
    // it.
    if (!address.empty() && address != BlankPage) openURL(address);
}

// ---- Toolbar actions

void LTWebController::backAction() {
    if (webView_) webView_->goBack();
}

void LTWebController::forwardAction() {
    if (webView_) webView_->goForward();
}

void LTWebController::refreshAction() {
    if (webView_) webView_->reload();
}

void LTWebController::stopAction() {
    if (webView_) webView_->stopLoading();
}

void LTWebController::updateBackForward() {
    if (!webView_) return;
    // The buttons are made and released together with webView_, so the test above covers them too.
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
}

// ---- Web view

bool LTWebController::webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest& request,
                                                                      UIWebViewNavigationType type) {
    const std::string& address = request.url.absoluteString();
    bool web = false;
    // The case of the scheme does not matter here. Besides http and https, the list admits about,
    // data and blob, which a page can use for content of its own.
    for (const char* scheme : {"http", "https", "about", "data", "blob"})
        web = web || strcasecmp(request.url.scheme().c_str(), scheme) == 0;
    auto parsed = LTParsedURL::parse(address);
    const Ref<LTURLMap>& map = LTNavigator::navigator()->URLMap();
    if (!web || (parsed && map && map->isOtherApplicationURL(*parsed))) {
        // Another program or a screen of the application: only for a link
        // the person tapped, and only where content may go. The page's own
        // script reaches neither. The page stays, and so does its address:
        // no load follows to replace a placeholder.
        if (type != UIWebViewNavigationTypeLinkClicked) {
            zlog("Refusing a web page's own navigation to %s", address.c_str());
            return false;
        }
        // A scheme outside the list, such as mailto, goes through LTOpenContentURL. A web address
        // gets here only if the URL map assigns it to another application, and it goes straight to
        // the system.
        if (!web)
            LTOpenContentURL(address);
        else if (Ref<UIApplication> application = UIApplication::sharedApplication())
            application->openURL(address);
        return false;
    }
    // Recorded before the load starts, so URL() names the destination while the web view may still
    // report the old page.
    loadingURL_ = request.url;
    updateBackForward();
    return true;
}

void LTWebController::webViewDidStartLoad(UIWebView&) {
    // A notice from an earlier failure goes as soon as the next load starts. The member is emptied
    // first and the view removed after.
    if (errorView_) std::exchange(errorView_, nullptr)->removeFromSuperview();
    setTitle(LTLocalizedString("Loading..."));
    // The spinner takes the slot only if it is free, so an item placed there by a subclass or
    // owner survives. The finish callback likewise removes only the spinner.
    if (!navigationItem()->rightBarButtonItem()) navigationItem()->setRightBarButtonItem(activityItem_, true);
    lt::replaceItemWithTag(*toolbar_, ReloadTag, stopButton_);
    updateBackForward();
}

void LTWebController::webViewDidFinishLoad(UIWebView& webView) {
    loadingURL_.reset();
    // A page still busy with its own script names itself when it is free.
    webView.evaluateJavaScript("document.title", [weak = weakSelf<LTWebController>()](const std::string& title) {
        if (Ref<LTWebController> controller = weak.lock()) controller->pageTitleDidArrive(title);
    });
    if (sameItem(navigationItem()->rightBarButtonItem(), activityItem_))
        navigationItem()->setRightBarButtonItem(nullptr, true);
    lt::replaceItemWithTag(*toolbar_, ReloadTag, refreshButton_);
    updateBackForward();
}

void LTWebController::webViewDidFailLoadWithError(UIWebView& webView, const Error& error) {
    // Read before loadingURL_ is cleared; afterwards URL() could name the previous page instead of
    // the one that failed.
    const std::string address = URL();
    loadingURL_.reset();
    // A failure ends the load just as a finish does, so spinner and stop button are put back
    // there. This runs before cancelled loads return, so stopping a page restores the bars too.
    webViewDidFinishLoad(webView);
    // A load given up for the next one, or stopped by the person, failed
    // nothing worth telling.
    if (error.domain() == NSURLErrorDomain && error.code() == NSURLErrorCancelled) return;
    // Otherwise the page would stay blank and untitled, as if still coming.
    if (errorView_) errorView_->removeFromSuperview();
    const std::string title = LTLocalizedString("This page could not be loaded");
    std::string detail = error.localizedDescription();
    // The address stands on a line of its own below the description, or alone if the description
    // is empty.
    detail += detail.empty() ? address : "\n" + address;
    errorView_ = make<LTErrorView>(title, detail, nullptr);
    // Covers just the page's frame, which leaves header and toolbar visible and usable.
    errorView_->setFrame(webView_->frame());
    errorView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The notice's texts are drawn for a table's plain background (light
    // texts on a dark one in the application's sheet), so it stands on that.
    Ref<UIColor> background = LTSheet().tablePlainBackgroundColor();
    errorView_->setBackgroundColor(background ? background : UIColor::whiteColor());
    view()->addSubview(errorView_);
    // Said at once: the page under the notice names itself later, if at all.
    if (this->title().empty() || this->title() == LTLocalizedString("Loading...")) setTitle(title);
}

void LTWebController::pageTitleDidArrive(const std::string& title) {
    // An untitled page must not wipe the notice's title. Without a notice an empty title is
    // accepted, and it clears "Loading..." from the bar.
    if (title.empty() && errorView_) return;
    setTitle(title);
}

// ---- Share sheet

void LTWebController::shareAction() {
    // A second tap closes the open sheet. The member and the delegate are cleared before the
    // dismissal, so it cannot come back as a button press; -1 stands for no button.
    if (actionSheet_) {
        Ref<UIActionSheet> sheet = std::exchange(actionSheet_, nullptr);
        sheet->setDelegate({});
        sheet->dismissWithClickedButtonIndex(-1, true);
        return;
    }
    std::vector<std::string> choices = {LTLocalizedString("Open in Browser")};
    if (!LTNavigator::navigator()->hideCopyLink()) choices.push_back(LTLocalizedString("Copy Link"));
    actionSheet_ = make<UIActionSheet>("", self<LTWebController>(), LTLocalizedString("Cancel"), "", choices);
    // On a pad the sheet is anchored to the button that opened it; elsewhere it is shown in the
    // view.
    if (LTIsPad())
        actionSheet_->showFromBarButtonItem(actionButton_, true);
    else
        actionSheet_->showInView(view());
}

void LTWebController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    // Only the current sheet is forgotten, so a late call from an older one leaves a newer sheet
    // in place.
    if (&sheet == actionSheet_.get()) actionSheet_ = nullptr;
    if (buttonIndex < 0) return;
    // The choice is recognised by title because positions shift: index 1 is "Copy Link" normally
    // but "Cancel" when the link choice is hidden. "Cancel" matches neither branch and does
    // nothing.
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    // Taken at the moment of the press, so a page that changed under the open sheet is shared by
    // its present address.
    const std::string address = URL();
    if (title == LTLocalizedString("Open in Browser")) {
        if (Ref<UIApplication> application = UIApplication::sharedApplication()) application->openURL(address);
    } else if (title == LTLocalizedString("Copy Link")) {
        UIPasteboard::generalPasteboard()->setString(address);
    }
}

} // namespace zd
