// AKInterstitialAppController: the launch screen of a launch interstitial.
//
// It takes the window's views away, shows an image over the whole window
// (the status bar hidden) and waits for the interstitial: ready in time, it
// is presented from here; no ad or the time-out, and the window gets its
// views and status bar back. It keeps itself alive until then.
#pragma once

#include "ads/AKDelegateManager.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIViewController.h"

#include <vector>

namespace zd {

class UIImage;
class UIImageView;
class UIWindow;

class AKInterstitialAppController : public UIViewController, public AKInterstitialDelegate {
public:
    static Ref<AKInterstitialAppController> create(const Ref<UIWindow>& window, const Ref<UIImage>& image,
                                                   double timeout, const Ref<AKInterstitial>& interstitial);
    AKInterstitialAppController();
    ~AKInterstitialAppController() override;

    void interstitialDidReceiveAd(AKInterstitial& interstitial) override;
    void interstitialDidFailToReceiveAdWithError(AKInterstitial& interstitial, const Error& error) override;
    void interstitialWillDismissScreen(AKInterstitial& interstitial) override;
    void timeout();
    void removeSelfAsDelegate();
    void restoreWindowAndRelease();

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    Ref<AKInterstitial> interstitial_;
    Weak<UIWindow> window_;
    std::vector<Ref<UIView>> storedUserViews_;
    Ref<UIImageView> imageView_;
    Ref<Timer> timeout_;
    bool hideStatusBar_ = false;
    bool restored_ = false;
    Ref<AKInterstitialAppController> selfRetain_;
};

} // namespace zd
