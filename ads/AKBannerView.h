// AKBannerView: the banner ad a list shows as one of its rows.
//
// The publisher gives it an ad unit id and the controller that presents
// the ad's screens, then loadRequest; the ad behind it (AKObjectPrivate)
// does the loading, shows the ad's page in its web view and refreshes it on
// the ad server's timer. Events reach the delegate, when one is set.
#pragma once

#include "ads/AKDelegateManager.h"
#include "platform/ui/UIView.h"

#include <string>

namespace zd {

class AKObjectPrivate;
class AKRequest;
class AKWebView;
class UIViewController;

class AKBannerView : public UIView {
public:
    AKBannerView();
    explicit AKBannerView(CGRect frame);
    ~AKBannerView() override;

    std::string adUnitID();
    void setAdUnitID(std::string adUnitID);
    Ref<UIViewController> rootViewController();
    void setRootViewController(const Ref<UIViewController>& controller);
    Ref<AKBannerViewDelegate> delegate();
    void setDelegate(const Ref<AKBannerViewDelegate>& delegate);
    Ref<AKWebView> webView();
    bool hasAutoRefreshed();

    void loadRequest(const Ref<AKRequest>& request);

    // The ad behind the banner, made on first use (the banner must be held
    // by a reference by then).
    const Ref<AKObjectPrivate>& privateObject();

protected:
    // The ad a banner of this kind runs.
    virtual Ref<AKObjectPrivate> makePrivateObject();

private:
    Ref<AKObjectPrivate> private_;
};

} // namespace zd
