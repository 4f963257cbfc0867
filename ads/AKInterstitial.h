// AKInterstitial: a full-screen ad loaded in the background, shown on demand.
//
// loadRequest fetches it like a banner (without a banner view); once its
// page has rendered it is ready, and presentFromRootViewController shows it
// as a full-screen web ad. loadAndDisplayRequest shows it at launch: an
// image covers the window until the ad is ready, or until the time-out
// ("applicationTimeout" in the user defaults, 5 s unless the ad server set
// another) gives the window back.
#pragma once

#include "ads/AKDelegateManager.h"
#include "platform/foundation/NotificationCenter.h"

#include <string>

namespace zd {

class AKObjectPrivate;
class AKRequest;
class UIImage;
class UIViewController;
class UIWindow;

inline constexpr const char* kAKApplicationTimeoutKey = "applicationTimeout";

class AKInterstitial : public Object {
public:
    static Ref<AKInterstitial> create();
    AKInterstitial();
    ~AKInterstitial() override;

    const std::string& adUnitID() const;
    void setAdUnitID(std::string adUnitID);
    Ref<AKInterstitialDelegate> delegate() const;
    void setDelegate(const Ref<AKInterstitialDelegate>& delegate);
    bool isReady() const;
    void loadRequest(const Ref<AKRequest>& request);
    void presentFromRootViewController(const Ref<UIViewController>& controller);
    void loadAndDisplayRequest(const Ref<AKRequest>& request, const Ref<UIWindow>& window, const Ref<UIImage>& image);
    void settingsChanged(const Notification& notification);
    void webAction(const Notification& notification);
    const Ref<AKObjectPrivate>& privateObject() const { return private_; }

    // The time-out of a launch interstitial in seconds.
    static double applicationTimeout();

private:
    void setUp();

    Ref<AKObjectPrivate> private_;
    ObservationToken settings_;
    ObservationToken webAction_;
};

} // namespace zd
