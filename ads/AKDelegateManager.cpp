/*
 * Fans one ad event out to as many as three delegates. The public methods only pair a banner call
 * with an interstitial call; deliver() does the thread switch, the null checks and the ordering
 * for them. Delegates, banner and interstitial are held weakly, so an event whose receiver or
 * subject is gone is dropped silently.
 */
#include "ads/AKDelegateManager.h"

#include "ads/AKBannerView.h"
#include "ads/AKInterstitial.h"
#include "platform/foundation/RunLoop.h"

namespace zd {

void AKDelegateManager::deliver(const std::function<void(AKBannerViewDelegate&, AKBannerView&)>& toBanner,
                                const std::function<void(AKInterstitialDelegate&, AKInterstitial&)>& toInterstitial) {
    if (!isMainThread()) {
        Ref<AKDelegateManager> keep = self<AKDelegateManager>();
        // Capturing by reference works because this call blocks until the block has run. The
        // nested deliver() then finds itself on the main thread and goes straight to the
        // delegates.
        performOnMainThreadAndWait([&] { keep->deliver(toBanner, toInterstitial); });
        return;
    }
    // A delegate may let go of the banner or of this manager in its callback.
    Ref<AKDelegateManager> keep = self<AKDelegateManager>();
    Ref<AKBannerView> banner = adView();
    // Needs both the delegate and the banner; lacking either skips only the banner's part.
    if (Ref<AKBannerViewDelegate> delegate = bannerDelegate(); delegate && banner) toBanner(*delegate, *banner);
    Ref<AKInterstitial> ad = interstitial();
    if (!ad) return;
    if (Ref<AKInterstitialDelegate> delegate = sdkInterstitialDelegate()) toInterstitial(*delegate, *ad);
    // Looked up only after the SDK's delegate has run, so a delegate set or removed in that
    // callback counts already. The interstitial itself stays the one held in ad.
    if (Ref<AKInterstitialDelegate> delegate = interstitialDelegate()) toInterstitial(*delegate, *ad);
}

void AKDelegateManager::didReceiveAd() {
    deliver([](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewDidReceiveAd(v); },
            [](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialDidReceiveAd(i); });
}

// The error is captured by reference too, which holds because deliver() returns only after the
// callbacks are done.
void AKDelegateManager::didFailToReceiveAdWithError(const Error& error) {
    deliver([&](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewDidFailToReceiveAdWithError(v, error); },
            [&](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialDidFailToReceiveAdWithError(i, error); });
}

void AKDelegateManager::willPresentScreen() {
    deliver([](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewWillPresentScreen(v); },
            [](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialWillPresentScreen(i); });
}

void AKDelegateManager::willDismissScreen() {
    deliver([](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewWillDismissScreen(v); },
            [](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialWillDismissScreen(i); });
}

void AKDelegateManager::didDismissScreen() {
    deliver([](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewDidDismissScreen(v); },
            [](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialDidDismissScreen(i); });
}

void AKDelegateManager::willLeaveApplication() {
    deliver([](AKBannerViewDelegate& d, AKBannerView& v) { d.adViewWillLeaveApplication(v); },
            [](AKInterstitialDelegate& d, AKInterstitial& i) { d.interstitialWillLeaveApplication(i); });
}

} // namespace zd
