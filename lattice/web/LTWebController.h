// LTWebController: the in-app browser, one web page in a screen.
//
// The page fills the screen above a toolbar of back, forward, reload (stop
// while loading) and share. While a page loads the title reads
// "Loading..." and a spinner sits at the right of the navigation bar; then
// the page's own title shows. The share sheet offers "Open in Browser" and,
// unless the navigator hides it, "Copy Link". An address another program
// handles (mailto:, tel:) is handed to the system instead of loaded. The
// screen saves its address in the navigation history and opens it again on
// restore.
//
// The URL map's "*" makes one for any web address; makeForNavigatorURL
// refuses other schemes, so an application path that no screen maps opens
// nothing. A query "request" (an address, or {"URL", "headers"}) is loaded
// instead of the URL itself.
#pragma once

#include "lattice/tables/LTModelViewController.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIWebView.h"

#include <optional>
#include <string>

namespace zd {

class LTErrorView;

class UIActivityIndicatorView;
class UIBarButtonItem;
class UIToolbar;

// Kept for the owner; the controller sends it nothing.
class LTWebControllerDelegate {
public:
    virtual ~LTWebControllerDelegate() = default;
};

class LTWebController : public LTModelViewController, public UIWebViewDelegate, public UIActionSheetDelegate {
public:
    enum ButtonTag : long { ForwardTag = 1, BackTag = 2, ReloadTag = 3 };
    static constexpr const char* BackIconURL = "bundle://Lattice.bundle/images/backIcon.png";
    static constexpr const char* ForwardIconURL = "bundle://Lattice.bundle/images/forwardIcon.png";

    LTWebController();
    ~LTWebController() override;

    // What the URL map makes for "*": a controller with the query's
    // "request", else the URL, opened; null for an address that is not a
    // web page's.
    static Ref<LTWebController> makeForNavigatorURL(const std::string& URL, const Value& query);
    // The request a navigator query names, if any.
    static std::optional<URLRequest> requestFromQuery(const Value& query);
    static bool isWebAddress(const std::string& URL);

    void openURL(const std::string& URL);
    void openRequest(const URLRequest& request);
    // The address being loaded, else the page's; empty before any.
    std::string URL() const;

    const Ref<UIView>& headerView() const { return headerView_; }
    void setHeaderView(const Ref<UIView>& view);
    Ref<LTWebControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<LTWebControllerDelegate>& delegate) { delegate_ = delegate; }

    void backAction();
    void forwardAction();
    void refreshAction();
    void stopAction();
    void shareAction();

    // Parts, for the tests and subclasses.
    const Ref<UIWebView>& webView() const { return webView_; }
    const Ref<UIToolbar>& toolbar() const { return toolbar_; }
    const Ref<UIBarButtonItem>& backButton() const { return backButton_; }
    const Ref<UIBarButtonItem>& forwardButton() const { return forwardButton_; }
    const Ref<UIBarButtonItem>& refreshButton() const { return refreshButton_; }
    const Ref<UIBarButtonItem>& stopButton() const { return stopButton_; }
    const Ref<UIBarButtonItem>& actionButton() const { return actionButton_; }
    const Ref<UIBarButtonItem>& activityItem() const { return activityItem_; }
    const Ref<UIActionSheet>& actionSheet() const { return actionSheet_; }
    // Over the page while its last load failed: what failed, and where.
    const Ref<LTErrorView>& errorView() const { return errorView_; }

    // UIViewController.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    Ref<UIView> rotatingFooterView() override;
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;

    // UIWebViewDelegate.
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const Error& error) override;

    // UIActionSheetDelegate.
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;

protected:
    // The finished page's own title, once the page has said it. A failed
    // load's notice keeps its title over an untitled page. A screen that
    // keeps its own title overrides this.
    virtual void pageTitleDidArrive(const std::string& title);

private:
    void updateToolbarWithOrientation();
    void updateBackForward();
    void placeWebView();

    Ref<UIWebView> webView_;
    Ref<UIToolbar> toolbar_;
    Ref<UIView> headerView_;
    Ref<UIBarButtonItem> backButton_, forwardButton_, refreshButton_, stopButton_, actionButton_, activityItem_;
    std::optional<zd::URL> loadingURL_;
    Ref<UIActionSheet> actionSheet_;
    Ref<LTErrorView> errorView_;
    Weak<LTWebControllerDelegate> delegate_;
};

} // namespace zd
