// AKBannerWebViewDelegate: the banner's own page, and what counts as a click.
//
// The banner never loads a click itself. A click is a navigation that
// follows a tap on the shown ad not yet used (at least 0.15 s after it
// showed, not a back/forward or reload): an http one opens in the in-ad
// browser, or in the full-screen web ad when the ad names click-tracking
// URLs, and uses the tap up; anything else takes the ordinary in-ad
// decision. The page finishing in the
// rendering state shows the ad; a failure before that fails the load.
#pragma once

#include "ads/AKWebViewDelegate.h"

namespace zd {

class AKObjectPrivate;

class AKBannerWebViewDelegate : public AKWebViewDelegate {
public:
    ~AKBannerWebViewDelegate() override;

    // Becomes the ad web view's delegate.
    void attach(const Ref<AKObjectPrivate>& ad);
    bool isClick(UIWebViewNavigationType type) const;

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const Error& error) override;

    static constexpr double kMinimumClickDelay = 0.15;

private:
    Weak<AKObjectPrivate> ad_;
};

} // namespace zd
