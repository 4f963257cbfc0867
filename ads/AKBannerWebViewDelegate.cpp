/*
 * Connects the callbacks of the banner's page to its ad. attach comes first: before it, or once
 * the ad is gone, ad_ locks to null and navigations are refused. For a live ad, each navigation
 * first hands the current controller and delegate manager to the opener, then either follows the
 * base class's decision or goes through the click path, which leaves the banner's own page where
 * it is.
 */
#include "ads/AKBannerWebViewDelegate.h"

#include "ads/AKObjectPrivate.h"
#include "ads/AKOpener.h"
#include "ads/AKStatistics.h"
#include "ads/AKTiming.h"
#include "ads/AKWebView.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>

namespace zd {

AKBannerWebViewDelegate::~AKBannerWebViewDelegate() = default;

void AKBannerWebViewDelegate::attach(const Ref<AKObjectPrivate>& ad) {
    ad_ = ad;
    ad->webView()->setDelegate(self<AKBannerWebViewDelegate>());
    opener()->setAdController(ad);
}

bool AKBannerWebViewDelegate::isClick(UIWebViewNavigationType type) const {
    Ref<AKObjectPrivate> ad = ad_.lock();
    if (!ad || ad->state() != AKObjectPrivate::Shown) return false;
    // A page loaded at 10.00 takes no click at 10.10, since 0.10 is below 0.15; at 10.20 the
    // remaining tests decide.
    if (AKTiming::counter() - ad->timeLastLoaded() < kMinimumClickDelay) return false;
    if (type == UIWebViewNavigationTypeBackForward || type == UIWebViewNavigationTypeReload) return false;
    return ad->webView()->touched();
}

bool AKBannerWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView,
                                                                             const URLRequest& request,
                                                                             UIWebViewNavigationType type) {
    Ref<AKObjectPrivate> ad = ad_.lock();
    if (!ad) return false;
    Ref<UIViewController> controller = ad->rootViewController();
    setViewController(controller);
    opener()->setDelegateManager(ad->delegateManager());
    opener()->setViewController(controller);
    if (!isClick(type)) return AKWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(webView, request, type);

    const std::string clicked = AKStatistics::sharedStatistics().urlForClick(request.url.absoluteString());
    // The base class judges the original request, not the click address built above. If it
    // refuses, the click ends here, before useTap is asked.
    if (!AKWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(webView, request, type)) return false;
    // The tap is this click's, whatever it opens.
    if (!useTap(webView)) return false;
    opener()->setReferringURL(ad->adHTMLBaseURL());
    std::optional<URL> url = URL::parse(clicked);
    // An address that does not parse leaves the scheme empty and opens nothing. Lower-casing lets
    // "HTTPS" pass the prefix test, which covers both http and https.
    std::string scheme = url ? url->scheme() : std::string();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (url && scheme.starts_with("http")) {
        if (ad->pendingClickURLs().empty()) opener()->openBrowserToURL(url, ad->supportedOrientations());
        else opener()->openWebApp(url, ad->supportedOrientations());
    }
    return false;
}

void AKBannerWebViewDelegate::webViewDidFinishLoad(UIWebView& webView) {
    AKWebViewDelegate::webViewDidFinishLoad(webView);
    // The state test keeps a page that finishes in another state, such as one already shown, from
    // reporting the ad as shown again.
    if (Ref<AKObjectPrivate> ad = ad_.lock(); ad && ad->state() == AKObjectPrivate::Rendering) ad->adShown();
}

void AKBannerWebViewDelegate::webViewDidFailLoadWithError(UIWebView& webView, const Error& error) {
    AKWebViewDelegate::webViewDidFailLoadWithError(webView, error);
    // A load the delegate stopped itself (a click taken out of the banner)
    // is no failure of the ad.
    if (error.domain() == WebKitErrorDomain && error.code() == WebKitErrorFrameLoadInterrupted) return;
    if (Ref<AKObjectPrivate> ad = ad_.lock()) ad->adWebViewFailed();
}

} // namespace zd
