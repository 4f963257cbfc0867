// AKWebViewDelegate: what an ad page's navigations may do.
//
// Ordinary web loads go ahead; "akmsg" and "adpub" URLs are in-ad messages,
// carried out here (click pings, close, log, open, vibrate, canOpenURLs,
// evalInOpener) or reposted on the ad notification centre; "mailto" fills
// the mail sheet; "file" is refused; any other scheme is handed to the
// system. Every opening ("open" of any kind, the mail sheet, another
// program) and a vibration uses up the person's tap on the page (see
// AKWebView): without one nothing opens, and one tap opens one thing. Every
// action is posted as "didReceiveWebAction" on the application's centre.
// Subclasses serve the banner, the in-ad browser and the full-screen web ad.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/ui/UIWebView.h"

#include <string>
#include <vector>

namespace zd {

class AKClickTracker;
class AKOpener;
class UIViewController;

inline constexpr const char* AKWebViewDelegateDidReceiveWebAction = "didReceiveWebAction";

class AKWebViewDelegate : public Object, public UIWebViewDelegate {
public:
    AKWebViewDelegate();
    ~AKWebViewDelegate() override;

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    virtual void loadedFirstPage(UIWebView&) {}

    // Tells the page of the interface orientation (1 to 4; others: nothing).
    static void notifyWebViewOfOrientationChange(UIWebView& webView, int orientation);
    void evaluateJavaScriptInOpener(const Dictionary& parameters, const Weak<UIWebView>& asking);
    void processCanOpenURLs(const std::vector<std::string>& urls, UIWebView& webView);
    // Pings the URL with this delegate's click tracker.
    void trackURL(const std::string& url);
    static int intForKey(std::string_view key, const Dictionary& dictionary);

    const Ref<AKOpener>& opener() const { return opener_; }
    Ref<UIWebView> openingWebView() const { return openingWebView_.lock(); }
    void setOpeningWebView(const Ref<UIWebView>& webView) { openingWebView_ = webView; }
    Ref<UIViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const Ref<UIViewController>& controller) { viewController_ = controller; }
    bool hasLoadedAtLeastOnce() const { return hasLoadedAtLeastOnce_; }
    const Ref<AKClickTracker>& tracker() const { return tracker_; }

    // Uses up the person's waiting tap on the web view (an ad web view;
    // any other has none): whether there was one to allow an opening.
    static bool useTap(UIWebView& webView);

protected:
    // For the in-ad browser and the web ad: a navigation the person made
    // counts by its scheme, and the first page shown ends the page's
    // loading time and starts its display time.
    static void countPersonsNavigation(const URLRequest& request, UIWebViewNavigationType type);
    static void notePageShown();

private:
    bool hasLoadedAtLeastOnce_ = false;
    Ref<AKOpener> opener_;
    Ref<AKClickTracker> tracker_;
    Weak<UIViewController> viewController_;
    Weak<UIWebView> openingWebView_;
};

} // namespace zd
