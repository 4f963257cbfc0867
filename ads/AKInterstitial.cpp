/*
 * Offers the interstitial to the publisher and leaves loading, state and page content to private_.
 * create() has to be used, because setUp() makes private_, which almost every method uses
 * unchecked. A load goes to private_, and its outcome returns through the delegate manager; once
 * isReady() holds, presentFromRootViewController() builds a screen from the loaded HTML.
 * loadAndDisplayRequest() also puts a launch controller in as the SDK's delegate, to hear the same
 * events.
 */
#include "ads/AKInterstitial.h"

#include "ads/AKInterstitialAppController.h"
#include "ads/AKNotificationCenter.h"
#include "ads/AKObjectPrivate.h"
#include "ads/AKWebAppViewController.h"
#include "ads/AKWebView.h"
#include "ads/AKWebViewDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIScreen.h"

#include <cstdlib>

namespace zd {

// Only an unset value gives 5 seconds. A stored 0 is returned as 0, which loadAndDisplayRequest()
// takes as "do not display".
double AKInterstitial::applicationTimeout() {
    const Value value = UserDefaults::standard().objectForKey(kAKApplicationTimeoutKey);
    return value.isNull() ? 5.0 : value.doubleValue();
}

Ref<AKInterstitial> AKInterstitial::create() {
    Ref<AKInterstitial> interstitial = make<AKInterstitial>();
    interstitial->setUp();
    return interstitial;
}

AKInterstitial::AKInterstitial() = default;

void AKInterstitial::setUp() {
    private_ = AKObjectPrivate::create(UIScreen::mainScreen()->bounds());
    // The observers hold the interstitial weakly; a strong reference in them would keep it alive
    // through its own subscriptions.
    Weak<AKInterstitial> weak = weakSelf<AKInterstitial>();
    settings_ = AKNotificationCenter::defaultCenter().observe("settings", [weak](const Notification& n) {
        if (auto interstitial = weak.lock()) interstitial->settingsChanged(n);
    });
    // Tied to this interstitial's own web view, so that actions in another ad's page do not cancel
    // anything here.
    webAction_ = NotificationCenter::defaultCenter().observe(
        AKWebViewDelegateDidReceiveWebAction,
        [weak](const Notification& n) {
            if (auto interstitial = weak.lock()) interstitial->webAction(n);
        },
        private_->webView());
}

AKInterstitial::~AKInterstitial() {
    if (private_) private_->cancelPendingActions();
}

const std::string& AKInterstitial::adUnitID() const { return private_->adUnitID(); }

void AKInterstitial::setAdUnitID(std::string adUnitID) { private_->setAdUnitID(std::move(adUnitID)); }

Ref<AKInterstitialDelegate> AKInterstitial::delegate() const { return private_->delegateManager()->interstitialDelegate(); }

void AKInterstitial::setDelegate(const Ref<AKInterstitialDelegate>& delegate) {
    private_->delegateManager()->setInterstitialDelegate(delegate);
    // The manager needs the interstitial as well as the delegate: deliver() drops interstitial
    // events while it has none.
    private_->delegateManager()->setInterstitial(self<AKInterstitial>());
}

bool AKInterstitial::isReady() const { return private_->state() == AKObjectPrivate::Shown; }

void AKInterstitial::loadRequest(const Ref<AKRequest>& request) {
    private_->delegateManager()->setInterstitial(self<AKInterstitial>());
    private_->loadInterstitialRequest(request);
}

void AKInterstitial::settingsChanged(const Notification& notification) {
    const Value& timeout = notification.userInfo[kAKApplicationTimeoutKey];
    const std::string text = timeout.stringValue();
    // An absent or empty setting leaves the stored timeout alone; "3.5" stores 3.5 for the next
    // applicationTimeout().
    if (!text.empty()) UserDefaults::standard().setDouble(std::strtod(text.c_str(), nullptr), kAKApplicationTimeoutKey);
}

void AKInterstitial::webAction(const Notification& notification) {
    const Value& action = notification.userInfo["a"];
    // An action without a name is treated like "open"; other names leave the pending work running.
    if (!action.isString() || action.stringValue() == "open") private_->cancelPendingActions();
}

void AKInterstitial::presentFromRootViewController(const Ref<UIViewController>& controller) {
    if (!isReady()) {
        zlog("<Ads> Cannot present interstitial.  It is not ready.");
        return;
    }
    auto screen = make<AKWebAppViewController>();
    screen->setDelegateManager(private_->delegateManager());
    screen->setSupportedOrientations(private_->supportedOrientations());
    screen->setAdController(private_);
    screen->loadHTML(private_->adHTMLString(), private_->adHTMLBaseURL());
    // The pending tracking URLs are pinged here, at presentation, so an ad that was loaded but not
    // presented does not ping them from this class.
    private_->trackURLs(private_->pendingTrackingURLs());
    screen->presentFromViewController(controller);
}

void AKInterstitial::loadAndDisplayRequest(const Ref<AKRequest>& request, const Ref<UIWindow>& window,
                                           const Ref<UIImage>& image) {
    const double timeout = applicationTimeout();
    if (timeout <= 0) {
        zlog("<Ads> Interstitial has zero timeout.  Not displaying.");
        return;
    }
    Ref<AKInterstitialAppController> launch =
        AKInterstitialAppController::create(window, image, timeout, self<AKInterstitial>());
    // Both are set before the load starts, so that an outcome reported while it is still starting
    // finds its receiver and its interstitial.
    private_->delegateManager()->setSdkInterstitialDelegate(launch);
    private_->delegateManager()->setInterstitial(self<AKInterstitial>());
    private_->loadInterstitialRequest(request);
}

} // namespace zd
