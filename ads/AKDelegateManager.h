// AKDelegateManager: the one road by which ad events reach the publisher.
//
// Each event goes to the banner's delegate (with the banner), then to the
// SDK's own interstitial delegate and the publisher's (with the
// interstitial), each only where it implements the callback. Events are
// delivered on the main thread: one raised on another thread waits there
// until the main thread has delivered it.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>

namespace zd {

class AKBannerView;
class AKInterstitial;

// Every callback is optional.
class AKBannerViewDelegate {
public:
    virtual ~AKBannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(AKBannerView&) {}
    virtual void adViewDidFailToReceiveAdWithError(AKBannerView&, const Error&) {}
    virtual void adViewWillPresentScreen(AKBannerView&) {}
    virtual void adViewWillDismissScreen(AKBannerView&) {}
    virtual void adViewDidDismissScreen(AKBannerView&) {}
    virtual void adViewWillLeaveApplication(AKBannerView&) {}
};

class AKInterstitialDelegate {
public:
    virtual ~AKInterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(AKInterstitial&) {}
    virtual void interstitialDidFailToReceiveAdWithError(AKInterstitial&, const Error&) {}
    virtual void interstitialWillPresentScreen(AKInterstitial&) {}
    virtual void interstitialWillDismissScreen(AKInterstitial&) {}
    virtual void interstitialDidDismissScreen(AKInterstitial&) {}
    virtual void interstitialWillLeaveApplication(AKInterstitial&) {}
};

class AKDelegateManager : public Object {
public:
    void didReceiveAd();
    void didFailToReceiveAdWithError(const Error& error);
    void willPresentScreen();
    void willDismissScreen();
    void didDismissScreen();
    void willLeaveApplication();

    Ref<AKBannerViewDelegate> bannerDelegate() const { return bannerDelegate_.lock(); }
    void setBannerDelegate(const Ref<AKBannerViewDelegate>& delegate) { bannerDelegate_ = delegate; }
    Ref<AKBannerView> adView() const { return adView_.lock(); }
    void setAdView(const Ref<AKBannerView>& view) { adView_ = view; }
    Ref<AKInterstitialDelegate> interstitialDelegate() const { return interstitialDelegate_.lock(); }
    void setInterstitialDelegate(const Ref<AKInterstitialDelegate>& delegate) { interstitialDelegate_ = delegate; }
    Ref<AKInterstitial> interstitial() const { return interstitial_.lock(); }
    void setInterstitial(const Ref<AKInterstitial>& interstitial) { interstitial_ = interstitial; }
    Ref<AKInterstitialDelegate> sdkInterstitialDelegate() const { return sdkInterstitialDelegate_.lock(); }
    void setSdkInterstitialDelegate(const Ref<AKInterstitialDelegate>& delegate) { sdkInterstitialDelegate_ = delegate; }

private:
    void deliver(const std::function<void(AKBannerViewDelegate&, AKBannerView&)>& toBanner,
                 const std::function<void(AKInterstitialDelegate&, AKInterstitial&)>& toInterstitial);

    Weak<AKBannerViewDelegate> bannerDelegate_;
    Weak<AKBannerView> adView_;
    Weak<AKInterstitialDelegate> interstitialDelegate_;
    Weak<AKInterstitial> interstitial_;
    Weak<AKInterstitialDelegate> sdkInterstitialDelegate_;
};

} // namespace zd
