// AKWebAppViewController: a rich ad's page over the whole screen.
//
// No chrome but a close button at the top left and a spinner until the
// first page has loaded. The page hears "onshow" once the screen has
// appeared and its page has loaded (once per screen, however often it
// reloads) and "onhide" when the screen goes.
#pragma once

#include "ads/AKViewController.h"
#include "ads/AKWebViewDelegate.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>

namespace zd {

class AKObjectPrivate;
class AKWebAppViewController;
class AKWebView;
class UIActivityIndicatorView;
class UIButton;

class AKWebAppWebViewDelegate : public AKWebViewDelegate {
public:
    ~AKWebAppWebViewDelegate() override;

    Ref<AKWebAppViewController> webApp() const { return webApp_.lock(); }
    void setWebApp(const Ref<AKWebAppViewController>& screen) { webApp_ = screen; }

    void setPendingOnShow(bool pending);
    bool calledOnShow() const { return calledOnShow_; }
    void postOnShowEvent();
    // The screen is going: the web view is let go two seconds later, so that
    // a page still answering has time to.
    void releaseWithWebView(const Ref<AKWebView>& webView);

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void loadedFirstPage(UIWebView& webView) override;

private:
    Weak<AKWebAppViewController> webApp_;
    Weak<AKWebView> webView_;
    bool pendingOnShow_ = false;
    bool calledOnShow_ = false;
};

class AKWebAppViewController : public AKViewController {
public:
    AKWebAppViewController();
    ~AKWebAppViewController() override;

    void load(const std::optional<URL>& url);
    void loadHTML(const std::string& html, const std::optional<URL>& baseURL);

    Ref<AKObjectPrivate> adController() const { return adController_; }
    void setAdController(Ref<AKObjectPrivate> controller) { adController_ = std::move(controller); }
    const Ref<AKWebView>& webView() const { return webView_; }
    const Ref<AKWebAppWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
    const Ref<UIButton>& closeButton() const { return closeButton_; }
    const Ref<UIActivityIndicatorView>& loadingSpinner() const { return loadingSpinner_; }
    void dropLoadingSpinner();

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

private:
    std::optional<URL> urlToLoad_;
    std::optional<std::string> htmlToLoad_;
    std::optional<URL> htmlBaseURLToLoad_;
    Ref<AKWebAppWebViewDelegate> webViewDelegate_;
    Ref<AKWebView> webView_;
    Ref<UIButton> closeButton_;
    Ref<UIActivityIndicatorView> loadingSpinner_;
    Ref<AKObjectPrivate> adController_;
};

} // namespace zd
