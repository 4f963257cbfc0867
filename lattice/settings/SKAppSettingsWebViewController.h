// SKAppSettingsWebViewController: a settings child pane that shows a web
// page, or an HTML file of the application bundle, in a web view.
//
// A settings list opens it with "SKViewControllerClass" =
// "SKAppSettingsWebViewController" and "SKViewControllerSelector" =
// "initWithFile:key:"; "File" is an address, or the name of a bundle
// resource ("about.html"). Tapped links stay in the page while they keep to
// its host (a file link only in a page from a file); web links to other
// hosts leave the application; "mailto" links open the mail sheet with their
// address, subject, body and recipients; anything else is refused. What the
// person did not tap goes nowhere: the page loads only its own address.
#pragma once

#include "lattice/navigator/LTViewController.h"
#include "platform/net/URL.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIWebView.h"

#include <optional>
#include <string>

namespace zd {

class SKAppSettingsWebViewController : public LTViewController,
                                       public UIWebViewDelegate,
                                       public MFMailComposeViewControllerDelegate {
public:
    // The key is not used.
    SKAppSettingsWebViewController(const std::string& file, const std::string& key);

    const std::optional<URL>& url() const { return url_; }
    const Ref<UIWebView>& webView();

    // Whether the page itself may follow the tapped link; otherwise the link
    // has been handed on (outside the application, or to the mail sheet) or
    // refused.
    bool shouldStartLoadWithURL(const URL& address);

    // UIViewController
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                         UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(UIWebView& webView) override;

    // MFMailComposeViewControllerDelegate
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result,
                                                       const std::optional<Error>& error) override;

private:
    void composeMail(const std::string& resourceSpecifier);

    std::string file_;
    std::optional<URL> url_;
    Ref<UIWebView> webView_;
};

} // namespace zd
