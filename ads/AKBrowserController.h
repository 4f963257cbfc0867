// AKBrowserController: the in-ad browser, a web page with a toolbar.
//
// A landing page opens here over the application: back, forward, reload
// (a spinner while loading), open in the desktop's browser and Done. A
// browser that was sent to another program before any page finished
// loading closes itself when the application comes back.
#pragma once

#include "ads/AKViewController.h"
#include "ads/AKWebViewDelegate.h"
#include "platform/net/URL.h"
#include "platform/ui/UIBarButtonItem.h"

#include <optional>

namespace zd {

class AKBrowserController;
class AKWebView;
class UIActivityIndicatorView;
class UIToolbar;

class AKBrowserWebViewDelegate : public AKWebViewDelegate {
public:
    Ref<AKBrowserController> browserController() const { return browserController_.lock(); }
    void setBrowserController(const Ref<AKBrowserController>& controller) { browserController_ = controller; }

    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const Error& error) override;

private:
    void refresh();
    Weak<AKBrowserController> browserController_;
};

class AKBrowserController : public AKViewController {
public:
    AKBrowserController();
    ~AKBrowserController() override;

    void load(const std::optional<URL>& url) { load(url, std::nullopt); }
    void load(const std::optional<URL>& url, const std::optional<URL>& referringURL);
    void back();
    void forward();
    void reload();
    void stop();
    void openInBrowser();
    void refreshToolbar();
    void createToolbarButtons();
    Ref<UIBarButtonItem> buttonWithImage(const Ref<UIImage>& image, const std::string& name, CGFloat width, bool enabled,
                                         void (AKBrowserController::*action)());
    void appDidEnterForeground();

    const Ref<AKWebView>& webView() const { return webView_; }
    const Ref<UIToolbar>& toolbar() const { return toolbar_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

private:
    void loadNow(const URL& url, const std::optional<URL>& referringURL);

    std::optional<URL> urlToLoad_;
    std::optional<URL> referringURLToLoad_;
    Ref<AKBrowserWebViewDelegate> webViewDelegate_;
    Ref<AKWebView> webView_;
    Ref<UIToolbar> toolbar_;
    Ref<UIBarButtonItem> flexibleSpaceButton_, backButton_, forwardButton_, reloadButton_, browserButton_, doneButton_,
        spinnerContainingButton_;
    Ref<UIActivityIndicatorView> spinner_;
    ObservationToken foreground_;
};

} // namespace zd
