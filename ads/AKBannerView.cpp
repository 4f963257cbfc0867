/*
 * Passes a banner's settings and load requests on to one ad object, which the first call that
 * needs it creates. The accessors go through privateObject(), so even reading a property can build
 * the ad. loadRequest wants the root view controller set beforehand; without one the request ends
 * as an error for the delegate.
 */
#include "ads/AKBannerView.h"

#include "ads/AKObjectPrivate.h"
#include "ads/AKRequestError.h"
#include "ads/AKRequestPrivate.h"
#include "ads/AKWebView.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"

namespace zd {

AKBannerView::AKBannerView() : AKBannerView(CGRectZero) {}

AKBannerView::AKBannerView(CGRect frame) : UIView(frame) { setBackgroundColor(UIColor::clearColor()); }

AKBannerView::~AKBannerView() {
    // Tests the field itself, because privateObject() would build an ad for a view that is being
    // destroyed.
    if (private_) private_->cancelPendingActions();
}

Ref<AKObjectPrivate> AKBannerView::makePrivateObject() {
    return AKObjectPrivate::create(bounds(), self<UIView>());
}

const Ref<AKObjectPrivate>& AKBannerView::privateObject() {
    // Creation waits for first use since a virtual call from the constructor would not reach a
    // subclass's makePrivateObject().
    if (!private_) private_ = makePrivateObject();
    return private_;
}

std::string AKBannerView::adUnitID() { return privateObject()->adUnitID(); }

void AKBannerView::setAdUnitID(std::string adUnitID) { privateObject()->setAdUnitID(std::move(adUnitID)); }

Ref<UIViewController> AKBannerView::rootViewController() { return privateObject()->rootViewController(); }

void AKBannerView::setRootViewController(const Ref<UIViewController>& controller) {
    privateObject()->setRootViewController(controller);
}

Ref<AKBannerViewDelegate> AKBannerView::delegate() { return privateObject()->delegateManager()->bannerDelegate(); }

void AKBannerView::setDelegate(const Ref<AKBannerViewDelegate>& delegate) {
    const Ref<AKDelegateManager>& manager = privateObject()->delegateManager();
    manager->setBannerDelegate(delegate);
    // Set along with the delegate each time, so the manager knows which banner its events belong
    // to.
    manager->setAdView(self<AKBannerView>());
}

Ref<AKWebView> AKBannerView::webView() { return privateObject()->webView(); }

bool AKBannerView::hasAutoRefreshed() { return privateObject()->hasAutoRefreshed(); }

void AKBannerView::loadRequest(const Ref<AKRequest>& request) {
    if (!privateObject()->rootViewController()) {
        zlog("<Ads> Must set the rootViewController property of AKBannerView before calling loadRequest:");
        privateObject()->delegateManager()->didFailToReceiveAdWithError(
            AKRequestError::errorWithCode(AKRequestError::InvalidRequest));
        return;
    }
    privateObject()->loadRequest(request);
}

} // namespace zd
