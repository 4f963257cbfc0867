// SNDialog: one of the social network's web dialogs (sharing a post, the
// sign-in) in a floating panel over the whole window.
//
// The panel has a blue title bar with the network's icon, the page's title
// and a close button, a web view below it and a spinner while the page
// loads; a dimmed view covers the window behind it. The dialog ends when
// the page goes to an "snconnect:" address: "snconnect://success" (or any
// other but a cancel) is a success, "snconnect://cancel" with "error_code="
// a failure and without one a cancel; a page that fails to load, or the
// close button, ends it too. Only the page itself ends it: its frames
// (another site's, or one the page made) are kept to web addresses, so no
// frame can reach "snconnect:" and sign the person in with a token of its
// own. The delegate hears the outcome. Links the
// person taps leave the panel and open through the navigator (as content
// links do), unless the delegate keeps them. Only the session makes
// dialogs; they are views, on the main thread. While up the dialog keeps
// the window's keys whenever no field of its page has them, so Escape
// closes it as the close button does, wherever the focus was.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWebView.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class SNDialog;
class UIActivityIndicatorView;
class UIButton;
class UIImageView;
class UILabel;

// Every message is optional.
class SNDialogDelegate {
public:
    virtual ~SNDialogDelegate() = default;
    virtual void dialogDidComplete(SNDialog&) {}
    virtual void dialogCompleteWithUrl(SNDialog&, const std::string& url) { (void)url; }
    // The cancel address, or nothing for the close button.
    virtual void dialogDidNotCompleteWithUrl(SNDialog&, const std::optional<std::string>& url) { (void)url; }
    virtual void dialogDidNotComplete(SNDialog&) {}
    virtual void dialogDidFailWithError(SNDialog&, const Error&) {}
    // false keeps a tapped link from leaving; nothing lets it go.
    virtual std::optional<bool> dialogShouldOpenURLInExternalBrowser(SNDialog&, const std::string& url) {
        (void)url;
        return std::nullopt;
    }
};

class SNDialog : public UIView, public UIWebViewDelegate {
public:
    static constexpr const char* ErrorDomain = "socialNetErrDomain";
    static constexpr CGFloat BorderWidth = 10;
    static constexpr CGFloat Padding = 10;
    static constexpr CGFloat TitleMarginX = 8;
    static constexpr CGFloat TitleMarginY = 4;
    static constexpr const char* CloseImage = "SNDialog.bundle/images/close.png";
    static constexpr const char* IconImage = "SNDialog.bundle/images/snicon.png";

    SNDialog();
    SNDialog(std::string url, Dictionary params, Weak<SNDialogDelegate> delegate);
    ~SNDialog() override;

    Ref<SNDialogDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<SNDialogDelegate> delegate) { delegate_ = std::move(delegate); }
    const Dictionary& params() const { return params_; }
    void setParams(Dictionary params) { params_ = std::move(params); }
    const std::string& serverURL() const { return serverURL_; }
    // What the web view was asked to load; empty once the dialog closed.
    const std::string& loadingURL() const { return loadingURL_; }
    std::string title() const;
    void setTitle(const std::string& title);

    // Loads the page and brings the panel up over the key window.
    void show();
    void load();
    void loadURL(const std::string& url, const Dictionary& params);
    // "address?key=value&..." with each value escaped; the address alone
    // without parameters.
    static std::string generateURL(const std::string& url, const std::optional<Dictionary>& params);
    // The value of the parameter named key in an address the page went to,
    // wherever it stands (the query's first, then the fragment's; the key
    // matched exactly), decoded; nothing when it names no such parameter.
    // A cancel that carries "#_=_" still says its "error_code".
    static std::optional<std::string> getStringFromUrl(std::string_view url, std::string_view key);

    // Outcomes.
    virtual void dialogDidSucceed(const std::string& url);
    virtual void dialogDidCancel(const std::optional<std::string>& url);
    void dismissWithSuccess(bool success, bool animated);
    virtual void dismissWithError(const Error& error, bool animated);
    void dismiss(bool animated);
    // The close button.
    void cancel();
    virtual void dialogWillAppear() {}
    virtual void dialogWillDisappear() {}

    // The parts, for the session's tests and the screens' PNGs.
    const Ref<UIWebView>& webView() const { return webView_; }
    const Ref<UIButton>& closeButton() const { return closeButton_; }
    const Ref<UILabel>& titleLabel() const { return titleLabel_; }
    const Ref<UIActivityIndicatorView>& spinner() const { return spinner_; }
    const Ref<UIView>& modalBackgroundView() const { return modalBackgroundView_; }

    // UIView
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

    // UIResponder
    bool canBecomeFirstResponder() const override;
    bool handleEscape() override;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(UIWebView&) override;
    void webViewDidFailLoadWithError(UIWebView&, const Error& error) override;

protected:
    void sizeToFitOrientation(bool transform);
    CGAffineTransform transformForOrientation() const;
    bool shouldRotateToOrientation(UIInterfaceOrientation orientation) const;
    void updateWebOrientation();
    void deviceOrientationDidChange();
    void keyboardWillShow();
    void keyboardWillHide();
    // Takes the window's keys back when nothing in the window holds them.
    void keepKeys();
    void addObservers();
    void removeObservers();
    void bounce1AnimationStopped();
    void bounce2AnimationStopped();
    void postDismissCleanup();

private:
    void build();
    void drawRectFillRadius(CGRect rect, const CGFloat fill[4], CGFloat radius);
    void strokeLines(CGRect rect, const CGFloat stroke[4]);
    static UIInterfaceOrientation statusBarOrientation();

    Weak<SNDialogDelegate> delegate_;
    Dictionary params_;
    std::string serverURL_;
    std::string loadingURL_;
    Ref<UIWebView> webView_;
    Ref<UIActivityIndicatorView> spinner_;
    Ref<UIImageView> iconView_;
    Ref<UILabel> titleLabel_;
    Ref<UIButton> closeButton_;
    Ref<UIView> modalBackgroundView_;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientationUnknown;
    bool showingKeyboard_ = false;
    ObservationToken orientationObservation_;
    ObservationToken keyboardShowObservation_;
    ObservationToken keyboardHideObservation_;
};

// Whether the program runs with the tablet's idiom.
bool SNIsDeviceTablet();

} // namespace zd
