// AKOpener: where an ad's click or "open" message goes.
//
// The in-ad browser for landing pages, the full-screen web ad for rich ads,
// the mail sheet for "mailto", and the system for everything else (another
// program, a call): that last one only through the navigator's list of
// schemes that may leave the application. Each opening pings the ad's
// click-tracking URLs; leaving the application waits (three times 0.3 s at
// most) for running pings and tells the delegates first.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/net/URL.h"
#include "platform/ui/MFMailComposeViewController.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class AKDelegateManager;
class AKNotification;
class AKObjectPrivate;
class AKWebAppViewController;
class UIViewController;
class UIWebView;

class AKOpener : public Object, public MFMailComposeViewControllerDelegate {
public:
    AKOpener();

    // An "open" message: "a" the kind, "u" the URL, "html" a page, "o" the
    // orientation letter ("p", "l").
    void openNotification(const AKNotification& notification);
    void openApp(const std::optional<URL>& url);
    void openBrowserToURL(const std::optional<URL>& url, std::int32_t supportedOrientations);
    void openWebApp(const std::optional<URL>& url, std::int32_t supportedOrientations);
    void openWebAppWithHTML(const std::string& html, std::int32_t supportedOrientations);
    void openEmailComposer(const std::optional<URL>& url);
    Ref<AKWebAppViewController> webAppOrientations(std::int32_t supportedOrientations);
    // Pings the ad's click-tracking URLs.
    void didOpen();

    Ref<AKObjectPrivate> adController() const { return adController_.lock(); }
    void setAdController(const Ref<AKObjectPrivate>& controller) { adController_ = controller; }
    Ref<UIWebView> openingWebView() const { return openingWebView_.lock(); }
    void setOpeningWebView(const Ref<UIWebView>& webView) { openingWebView_ = webView; }
    const std::optional<URL>& referringURL() const { return referringURL_; }
    void setReferringURL(std::optional<URL> url) { referringURL_ = std::move(url); }
    Ref<UIViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const Ref<UIViewController>& controller) { viewController_ = controller; }
    Ref<AKDelegateManager> delegateManager() const { return delegateManager_; }
    void setDelegateManager(Ref<AKDelegateManager> manager) { delegateManager_ = std::move(manager); }

    // The mail sheet.
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller, MFMailComposeResult,
                                                       const std::optional<Error>&) override;

    // How many times openApp has waited for pings in a row.
    static int openAppRetryCount();

private:
    Weak<AKObjectPrivate> adController_;
    Weak<UIWebView> openingWebView_;
    std::optional<URL> referringURL_;
    Weak<UIViewController> viewController_;
    Ref<AKDelegateManager> delegateManager_;
};

} // namespace zd
