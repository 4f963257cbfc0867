#include "social/SNDialog.h"

#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "social/detail/PercentCoding.h"
#include "social/detail/ReturnParameters.h"

#include <cmath>
#include <numbers>

namespace zd {

namespace {

constexpr CGFloat kOuterFill[4] = {0.3, 0.3, 0.3, 0.8};
constexpr CGFloat kTitleBarFill[4] = {0.42578125, 0.515625, 0.703125, 1.0};
constexpr CGFloat kTitleBarStroke[4] = {0.23, 0.35, 0.6, 1.0};
constexpr CGFloat kWebStroke[4] = {0.3, 0.3, 0.3, 1.0};
constexpr double kTransitionDuration = 0.3;
// How long the status bar takes to turn; the panel turns with it.
constexpr double kRotationDuration = 0.3;

} // namespace

bool SNIsDeviceTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

SNDialog::SNDialog() : UIView(CGRectZero) { build(); }

SNDialog::SNDialog(std::string url, Dictionary params, Weak<SNDialogDelegate> delegate)
    : UIView(CGRectZero), delegate_(std::move(delegate)), params_(std::move(params)), serverURL_(std::move(url)) {
    build();
}

SNDialog::~SNDialog() {
    if (webView_) {
        webView_->setDelegate(nullptr);
        webView_->stopLoading();
    }
}

void SNDialog::build() {
    setBackgroundColor(UIColor::clearColor());
    setAutoresizesSubviews(true);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setContentMode(UIViewContentModeRedraw);

    iconView_ = make<UIImageView>(UIImage::imageNamed(IconImage));
    addSubview(iconView_);

    titleLabel_ = make<UILabel>(CGRectZero);
    titleLabel_->setText(localizedString("Connect to SocialNet"));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(SNIsDeviceTablet() ? 18 : 14));
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
    addSubview(titleLabel_);

    closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    closeButton_->setImage(UIImage::imageNamed(CloseImage), UIControlStateNormal);
    closeButton_->setTitleColor(UIColor::colorWithRed(167.0 / 255, 184.0 / 255, 216.0 / 255, 1), UIControlStateNormal);
    closeButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    closeButton_->setFont(UIFont::boldSystemFontOfSize(12));
    closeButton_->setShowsTouchWhenHighlighted(true);
    closeButton_->setAccessibilityLabel(localizedString("Close"));
    closeButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
    closeButton_->addTarget(UIAction([this](Object*) { cancel(); }), UIControlEventTouchUpInside);
    addSubview(closeButton_);

    webView_ = make<UIWebView>(CGRectMake(Padding, Padding, 480, 480));
    // Only the page itself may end the dialog: a frame in it (another
    // site's) must never reach "snconnect:" with a token of its own, nor
    // send the page there.
    webView_->setFramesStayOnTheWeb(true);
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(webView_);

    spinner_ = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    spinner_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin |
                                  UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(spinner_);

    modalBackgroundView_ = make<UIView>(CGRectZero);
}

std::string SNDialog::title() const { return titleLabel_->text(); }

void SNDialog::setTitle(const std::string& title) { titleLabel_->setText(title); }

// ---- Addresses

std::string SNDialog::generateURL(const std::string& url, const std::optional<Dictionary>& params) {
    if (!params) return url;
    std::string pairs;
    for (const std::string& key : params->keys()) {
        if (!pairs.empty()) pairs += '&';
        pairs += key + "=" + social::percentEncodeParameter((*params)[key].stringValue());
    }
    return url + "?" + pairs;
}

std::optional<std::string> SNDialog::getStringFromUrl(std::string_view url, std::string_view key) {
    return social::addressParameter(url, key);
}

// ---- Showing

void SNDialog::load() { loadURL(serverURL_, params_); }

void SNDialog::loadURL(const std::string& url, const Dictionary& params) {
    loadingURL_ = generateURL(url, params);
    webView_->setDelegate(self<SNDialog>());
    URLRequest request;
    if (std::optional<URL> parsed = URL::parse(loadingURL_)) request.url = *parsed;
    webView_->loadRequest(request);
}

UIInterfaceOrientation SNDialog::statusBarOrientation() {
    UIApplication* application = UIApplication::sharedApplicationPointer();
    return application ? application->statusBarOrientation() : UIInterfaceOrientationPortrait;
}

void SNDialog::show() {
    load();
    sizeToFitOrientation(false);

    const CGFloat panelWidth = bounds().size.width, panelHeight = bounds().size.height;
    const CGFloat innerWidth = panelWidth - (BorderWidth + 1) * 2;
    iconView_->sizeToFit();
    titleLabel_->sizeToFit();
    closeButton_->sizeToFit();

    const CGSize icon = iconView_->frame().size;
    const CGFloat labelHeight = titleLabel_->frame().size.height;
    const CGFloat titleHeight = labelHeight + TitleMarginY * 2;
    titleLabel_->setFrame(CGRectMake(BorderWidth + TitleMarginX + icon.width + TitleMarginX, BorderWidth,
                                     innerWidth - (labelHeight + icon.width + TitleMarginX * 2), titleHeight));
    iconView_->setFrame(CGRectMake(BorderWidth + TitleMarginX,
                                   BorderWidth + std::floor(titleHeight / 2 - icon.height / 2), icon.width,
                                   icon.height));
    closeButton_->setFrame(CGRectMake(panelWidth - (titleHeight + BorderWidth), BorderWidth, titleHeight, titleHeight));
    webView_->setFrame(CGRectMake(BorderWidth + 1, BorderWidth + titleHeight, innerWidth,
                                  panelHeight - (titleHeight + 1 + BorderWidth * 2)));

    spinner_->sizeToFit();
    spinner_->startAnimating();
    spinner_->setCenter(webView_->center());

    Ref<UIWindow> window = UIWindow::keyWindow();
    if (!window) {
        std::vector<Ref<UIWindow>> windows = UIWindow::allWindows();
        if (!windows.empty()) window = windows.front();
    }
    if (window) {
        modalBackgroundView_->setFrame(window->frame());
        window->addSubview(modalBackgroundView_);
        window->addSubview(self<SNDialog>());
    }

    dialogWillAppear();
    // The screen beneath is covered: a field of it gives the keys up, and
    // Escape comes here.
    becomeFirstResponder();

    const CGAffineTransform turned = transformForOrientation();
    setTransform(CGAffineTransformScale(turned, 0.001, 0.001));
    Weak<SNDialog> weak = weakSelf<SNDialog>();
    UIView::animateWithDuration(
        kTransitionDuration / 1.5, [this, turned] { setTransform(CGAffineTransformScale(turned, 1.1, 1.1)); },
        [weak](bool) {
            if (Ref<SNDialog> dialog = weak.lock()) dialog->bounce1AnimationStopped();
        });
    addObservers();
}

void SNDialog::bounce1AnimationStopped() {
    const CGAffineTransform turned = transformForOrientation();
    Weak<SNDialog> weak = weakSelf<SNDialog>();
    UIView::animateWithDuration(
        kTransitionDuration / 2, [this, turned] { setTransform(CGAffineTransformScale(turned, 0.9, 0.9)); },
        [weak](bool) {
            if (Ref<SNDialog> dialog = weak.lock()) dialog->bounce2AnimationStopped();
        });
}

void SNDialog::bounce2AnimationStopped() {
    const CGAffineTransform turned = transformForOrientation();
    UIView::animateWithDuration(kTransitionDuration / 2, [this, turned] { setTransform(turned); });
}

// ---- Layout

CGAffineTransform SNDialog::transformForOrientation() const {
    switch (statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeLeft: return CGAffineTransformMakeRotation(std::numbers::pi * 1.5);
    case UIInterfaceOrientationLandscapeRight: return CGAffineTransformMakeRotation(std::numbers::pi / 2);
    case UIInterfaceOrientationPortraitUpsideDown: return CGAffineTransformMakeRotation(-std::numbers::pi);
    default: return CGAffineTransformIdentity;
    }
}

void SNDialog::sizeToFitOrientation(bool transform) {
    if (transform) setTransform(CGAffineTransformIdentity);
    const CGRect frame = UIScreen::mainScreen()->applicationFrame();
    const CGPoint centre = CGPointMake(frame.origin.x + std::ceil(frame.size.width / 2),
                                       frame.origin.y + std::ceil(frame.size.height / 2));
    const CGFloat scale = SNIsDeviceTablet() ? 0.6 : 1.0;
    CGFloat width = std::floor(scale * frame.size.width) - Padding * 2;
    CGFloat height = std::floor(scale * frame.size.height) - Padding * 2;
    orientation_ = statusBarOrientation();
    if (UIInterfaceOrientationIsLandscape(orientation_)) std::swap(width, height);
    setBounds(CGRectMake(0, 0, width, height));
    setCenter(centre);
    setNeedsDisplay();
    if (transform) setTransform(transformForOrientation());
}

bool SNDialog::shouldRotateToOrientation(UIInterfaceOrientation orientation) const {
    if (orientation == orientation_) return false;
    return orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown ||
           orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

void SNDialog::updateWebOrientation() {
    if (UIInterfaceOrientationIsLandscape(statusBarOrientation()))
        webView_->evaluateJavaScript("document.body.setAttribute('orientation', 90);");
    else
        webView_->evaluateJavaScript("document.body.removeAttribute('orientation');");
}

void SNDialog::deviceOrientationDidChange() {
    const UIInterfaceOrientation orientation = statusBarOrientation();
    if (showingKeyboard_ || !shouldRotateToOrientation(orientation)) return;
    updateWebOrientation();
    UIView::animateWithDuration(kRotationDuration, [this] { sizeToFitOrientation(true); });
}

void SNDialog::keyboardWillShow() {
    showingKeyboard_ = true;
    if (SNIsDeviceTablet() || !UIInterfaceOrientationIsLandscape(statusBarOrientation())) return;
    const CGFloat titleHeight = titleLabel_->frame().size.height;
    webView_->setFrame(CGRectInset(webView_->frame(), -(Padding + BorderWidth), -(Padding + BorderWidth + titleHeight)));
}

void SNDialog::keyboardWillHide() {
    showingKeyboard_ = false;
    // A field of the page gave the keys up; the dialog takes them back once
    // the window has settled who holds them.
    performOnMainThread([weak = weakSelf<SNDialog>()] {
        if (Ref<SNDialog> dialog = weak.lock()) dialog->keepKeys();
    });
    if (SNIsDeviceTablet() || !UIInterfaceOrientationIsLandscape(statusBarOrientation())) return;
    const CGFloat titleHeight = titleLabel_->frame().size.height;
    webView_->setFrame(CGRectInset(webView_->frame(), Padding + BorderWidth, Padding + BorderWidth + titleHeight));
}

bool SNDialog::canBecomeFirstResponder() const { return window() && !loadingURL_.empty(); }

void SNDialog::keepKeys() {
    Ref<UIWindow> shownIn = window();
    if (shownIn && !shownIn->firstResponder()) becomeFirstResponder();
}

bool SNDialog::handleEscape() {
    // Once closing, the key has nothing left to close.
    if (!loadingURL_.empty()) cancel();
    return true;
}

void SNDialog::addObservers() {
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    Weak<SNDialog> weak = weakSelf<SNDialog>();
    // The device turns before the interface does: the panel follows the
    // status bar once it has turned too, on the next turn of the loop.
    UIDevice::currentDevice()->beginGeneratingDeviceOrientationNotifications();
    orientationObservation_ = centre.observe("UIDeviceOrientationDidChangeNotification", [weak](const Notification&) {
        performOnMainThread([weak] {
            if (Ref<SNDialog> dialog = weak.lock()) dialog->deviceOrientationDidChange();
        });
    });
    keyboardShowObservation_ = centre.observe(UIKeyboardWillShowNotification, [weak](const Notification&) {
        if (Ref<SNDialog> dialog = weak.lock()) dialog->keyboardWillShow();
    });
    keyboardHideObservation_ = centre.observe(UIKeyboardWillHideNotification, [weak](const Notification&) {
        if (Ref<SNDialog> dialog = weak.lock()) dialog->keyboardWillHide();
    });
}

void SNDialog::removeObservers() {
    if (orientationObservation_) UIDevice::currentDevice()->endGeneratingDeviceOrientationNotifications();
    orientationObservation_.reset();
    keyboardShowObservation_.reset();
    keyboardHideObservation_.reset();
}

// ---- Drawing

void SNDialog::drawRect(CGRect rect) {
    rect = bounds();
    drawRectFillRadius(CGRectOffset(rect, -0.5, -0.5), kOuterFill, 10);

    const CGRect titleBar = CGRectMake(std::ceil(rect.origin.x + BorderWidth), std::ceil(rect.origin.y + BorderWidth),
                                       rect.size.width - BorderWidth * 2, titleLabel_->frame().size.height);
    drawRectFillRadius(titleBar, kTitleBarFill, 0);
    strokeLines(titleBar, kTitleBarStroke);

    const CGRect webArea = CGRectMake(std::ceil(rect.origin.x + BorderWidth), titleBar.origin.y + titleBar.size.height,
                                      rect.size.width - BorderWidth * 2, webView_->frame().size.height + 1);
    strokeLines(webArea, kWebStroke);
}

void SNDialog::drawRectFillRadius(CGRect rect, const CGFloat fill[4], CGFloat radius) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setRGBFillColor(fill[0], fill[1], fill[2], fill[3]);
    if (radius > 0) {
        // The rounded path, half a point inside so its edge falls on pixels.
        const CGRect r = CGRectInset(rect, 0.5, 0.5);
        const CGFloat minX = CGRectGetMinX(r), midX = CGRectGetMidX(r), maxX = CGRectGetMaxX(r);
        const CGFloat minY = CGRectGetMinY(r), midY = CGRectGetMidY(r), maxY = CGRectGetMaxY(r);
        context->beginPath();
        context->moveToPoint(minX, midY);
        context->addArcToPoint(minX, minY, midX, minY, radius);
        context->addArcToPoint(maxX, minY, maxX, midY, radius);
        context->addArcToPoint(maxX, maxY, midX, maxY, radius);
        context->addArcToPoint(minX, maxY, minX, midY, radius);
        context->closePath();
        context->fillPath();
    } else {
        context->fillRect(rect);
    }
    context->restoreGState();
}

void SNDialog::strokeLines(CGRect rect, const CGFloat stroke[4]) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setRGBStrokeColor(stroke[0], stroke[1], stroke[2], stroke[3]);
    context->setLineWidth(1);
    const CGFloat x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const CGPoint lines[] = {
        {x, y - 0.5},         {x + w, y - 0.5},         // top
        {x, y + h - 0.5},     {x + w, y + h - 0.5},     // bottom
        {x + w - 0.5, y},     {x + w - 0.5, y + h},     // right
        {x + 0.5, y},         {x + 0.5, y + h},         // left
    };
    context->strokeLineSegments(lines);
    context->restoreGState();
}

// ---- The page

bool SNDialog::webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest& request,
                                                               UIWebViewNavigationType type) {
    const URL& url = request.url;
    const std::string& address = url.absoluteString();
    if (url.scheme() == "snconnect") {
        const std::string_view rest = std::string_view(address).substr(std::string_view("snconnect:").size());
        if (rest.starts_with("//cancel")) {
            std::optional<std::string> code = getStringFromUrl(address, "error_code");
            if (code) {
                std::string message = getStringFromUrl(address, "error_msg").value_or("");
                dismissWithError(Error(ErrorDomain, std::atoll(code->c_str()), Dictionary{{"error_msg", message}}),
                                 true);
            } else {
                dialogDidCancel(address);
            }
        } else {
            dialogDidSucceed(address);
        }
        return false;
    }
    if (address == loadingURL_ || type != UIWebViewNavigationTypeLinkClicked) return true;

    if (Ref<SNDialogDelegate> listener = delegate())
        if (listener->dialogShouldOpenURLInExternalBrowser(*this, address) == false) return false;
    // A page of the network is not the program's: its links open as any
    // content's links do, through the navigator.
    LTOpenContentURL(address);
    return false;
}

void SNDialog::webViewDidFinishLoad(UIWebView&) {
    spinner_->stopAnimating();
    spinner_->setHidden(true);
    // A page still busy with its own script names itself when it is free.
    // One whose process ended first answers "", as an untitled one does:
    // the dialog keeps the title it has.
    webView_->evaluateJavaScript("document.title", [weak = weakSelf<SNDialog>()](const std::string& title) {
        if (Ref<SNDialog> dialog = weak.lock(); dialog && !title.empty()) dialog->setTitle(title);
    });
    updateWebOrientation();
}

void SNDialog::webViewDidFailLoadWithError(UIWebView&, const Error& error) {
    if (error.domain() == WebKitErrorDomain && error.code() == WebKitErrorFrameLoadInterrupted) return;
    dismissWithError(error, true);
}

// ---- Outcomes

void SNDialog::dialogDidSucceed(const std::string& url) {
    if (Ref<SNDialogDelegate> listener = delegate()) listener->dialogCompleteWithUrl(*this, url);
    dismissWithSuccess(true, true);
}

void SNDialog::dialogDidCancel(const std::optional<std::string>& url) {
    if (Ref<SNDialogDelegate> listener = delegate()) listener->dialogDidNotCompleteWithUrl(*this, url);
    dismissWithSuccess(false, true);
}

void SNDialog::cancel() {
    Ref<SNDialog> keep = self<SNDialog>();
    dialogDidCancel(std::nullopt);
}

void SNDialog::dismissWithSuccess(bool success, bool animated) {
    if (Ref<SNDialogDelegate> listener = delegate()) {
        if (success) listener->dialogDidComplete(*this);
        else listener->dialogDidNotComplete(*this);
    }
    dismiss(animated);
}

void SNDialog::dismissWithError(const Error& error, bool animated) {
    if (Ref<SNDialogDelegate> listener = delegate()) listener->dialogDidFailWithError(*this, error);
    dismiss(animated);
}

void SNDialog::dismiss(bool animated) {
    dialogWillDisappear();
    loadingURL_.clear();
    if (!animated) {
        postDismissCleanup();
        return;
    }
    Ref<SNDialog> keep = self<SNDialog>();
    UIView::animateWithDuration(kTransitionDuration, [this] { setAlpha(0); },
                                [keep](bool) { keep->postDismissCleanup(); });
}

void SNDialog::postDismissCleanup() {
    removeObservers();
    removeFromSuperview();
    modalBackgroundView_->removeFromSuperview();
}

} // namespace zd
