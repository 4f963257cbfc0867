/*
 * Takes over the window as soon as it is created, then waits for whichever comes first: an ad, a
 * failure or the time-out. A received ad stops the timer and is presented from this controller,
 * and the window stays taken until that ad is about to be dismissed. Failure, time-out and
 * dismissal each clear the interstitial's delegate slot and then call restoreWindowAndRelease,
 * which undoes the takeover and drops the reference the controller holds to itself.
 */
#include "ads/AKInterstitialAppController.h"

#include "ads/AKInterstitial.h"
#include "ads/AKObjectPrivate.h"
#include "ads/AKRequestError.h"
#include "ads/AKStatistics.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

Ref<AKInterstitialAppController> AKInterstitialAppController::create(const Ref<UIWindow>& window,
                                                                     const Ref<UIImage>& image, double timeout,
                                                                     const Ref<AKInterstitial>& interstitial) {
    auto controller = make<AKInterstitialAppController>();
    // This cycle keeps the controller alive once the caller drops its reference;
    // restoreWindowAndRelease breaks it.
    controller->selfRetain_ = controller;
    controller->interstitial_ = interstitial;
    controller->window_ = window;
    if (window) {
        controller->storedUserViews_ = window->subviews();
        // The loop walks the stored copy, so taking views out of the window can't disturb the
        // iteration.
        for (const Ref<UIView>& view : controller->storedUserViews_) view->removeFromSuperview();
    }
    if (UIApplication* application = UIApplication::sharedApplicationPointer()) {
        // Read before hiding, or the restore would put back the hidden state set here.
        controller->hideStatusBar_ = application->isStatusBarHidden();
        application->setStatusBarHidden(true);
    }
    // The weak capture keeps the timer from prolonging the controller's life, and the lock holds
    // it while timeout() runs.
    controller->timeout_ = Timer::scheduled(timeout, false, [weak = Weak<AKInterstitialAppController>(controller)](Timer&) {
        if (auto strong = weak.lock()) strong->timeout();
    });
    const CGRect bounds = window ? window->bounds() : CGRectZero;
    controller->setView(make<UIView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height)));
    if (window) window->addSubview(controller->view());
    controller->imageView_ = make<UIImageView>(image);
    controller->view()->addSubview(controller->imageView_);
    return controller;
}

AKInterstitialAppController::AKInterstitialAppController() = default;

AKInterstitialAppController::~AKInterstitialAppController() {
    if (timeout_) timeout_->invalidate();
    if (imageView_) imageView_->removeFromSuperview();
}

void AKInterstitialAppController::interstitialDidReceiveAd(AKInterstitial& interstitial) {
    // Without this the timer could fire while the ad is on screen and give the window back beneath
    // it.
    if (timeout_) timeout_->invalidate();
    interstitial.presentFromRootViewController(self<AKInterstitialAppController>());
}

void AKInterstitialAppController::interstitialDidFailToReceiveAdWithError(AKInterstitial&, const Error& error) {
    if (timeout_) timeout_->invalidate();
    if (error.code() == AKRequestError::NoFill) AKStatistics::sharedStatistics().setAppOpenInterstitialNoFill();
    removeSelfAsDelegate();
    restoreWindowAndRelease();
}

void AKInterstitialAppController::interstitialWillDismissScreen(AKInterstitial&) {
    removeSelfAsDelegate();
    restoreWindowAndRelease();
}

void AKInterstitialAppController::timeout() {
    AKStatistics::sharedStatistics().setAppOpenInterstitialTimeOut();
    zlog("<Ads> Interstitial request timed out.");
    removeSelfAsDelegate();
    restoreWindowAndRelease();
}

void AKInterstitialAppController::removeSelfAsDelegate() {
    if (interstitial_) interstitial_->privateObject()->delegateManager()->setSdkInterstitialDelegate(nullptr);
}

void AKInterstitialAppController::restoreWindowAndRelease() {
    // A second call does nothing, so a status bar the app has changed since the first restore
    // stays as it is.
    if (restored_) return;
    restored_ = true;
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setStatusBarHidden(hideStatusBar_);
    if (imageView_) imageView_->removeFromSuperview();
    if (isViewLoaded()) view()->removeFromSuperview();
    // Adding in stored order brings back the old stacking; if the window is already gone, the
    // views are simply let go.
    if (Ref<UIWindow> window = window_.lock())
        for (const Ref<UIView>& stored : storedUserViews_) window->addSubview(stored);
    storedUserViews_.clear();
    // Let go at the end of this pass: the caller may still be in a callback.
    performAfterDelay(this, 0, [keep = std::move(selfRetain_)] {});
}

bool AKInterstitialAppController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationPortrait;
}

} // namespace zd
