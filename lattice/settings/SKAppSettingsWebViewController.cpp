/*
 * Shows one settings page, from a web address or a bundled file, in a web view that fills the
 * screen. The constructor settles the address, viewWillAppear requests it, and once the page has
 * loaded its title becomes the pane's title. Tapped links are sorted by scheme and host: some stay
 * in the view, web links to other hosts go to the application to open, and mailto links fill in a
 * mail sheet. The address settled at the start is also what later links are compared with.
 */
#include "lattice/settings/SKAppSettingsWebViewController.h"

#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationItem.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zd {

namespace {

// Keeps empty pieces, so "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// The result therefore has at least one element, which lets composeMail read parts[0] without a
// check.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string lower(std::string text) {
    // The character is taken as unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isWeb(const URL& address) {
    const std::string scheme = lower(address.scheme());
    return scheme == "http" || scheme == "https";
}

} // namespace

SKAppSettingsWebViewController::SKAppSettingsWebViewController(const std::string& file, const std::string&)
    : file_(file) {
    url_ = URL::parse(file);
    // A text without a scheme is taken as a bundle resource name: "help.html" is looked up as
    // "help" with extension "html". If nothing is found, url_ stays empty and viewWillAppear
    // requests nothing.
    if (!url_ || url_->scheme().empty()) {
        url_.reset();
        std::filesystem::path name(file);
        std::string extension = name.extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        std::string resource = Bundle::main().pathForResource(name.stem().string(), extension);
        if (!resource.empty()) url_ = URL::parse("file://" + resource);
    }
}

const Ref<UIWebView>& SKAppSettingsWebViewController::webView() {
    // Called for its effect: asking for the view runs loadView if needed, and that sets webView_.
    view();
    return webView_;
}

void SKAppSettingsWebViewController::loadView() {
    LTViewController::loadView();
    webView_ = make<UIWebView>(view()->bounds());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_->setScalesPageToFit(true);
    webView_->setDelegate(self<SKAppSettingsWebViewController>());
    view()->addSubview(webView_);
}

void SKAppSettingsWebViewController::viewWillAppear(bool animated) {
    LTViewController::viewWillAppear(animated);
    // Runs on each appearance, so the page is requested again when the pane comes back into sight.
    if (url_) {
        URLRequest request;
        request.url = *url_;
        webView()->loadRequest(request);
    }
}

void SKAppSettingsWebViewController::viewDidUnload() {
    LTViewController::viewDidUnload();
    webView_ = nullptr;
    url_.reset();
}

bool SKAppSettingsWebViewController::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView,
                                                                                    const URLRequest& request,
                                                                                    UIWebViewNavigationType type) {
    // Untapped, the page loads only itself (the pane's address and its
    // server's redirects, which the view already shows as its own): a
    // script hands nothing to the desktop or the mail sheet.
    if (type != UIWebViewNavigationTypeLinkClicked) return request.url == webView.request().url;
    return shouldStartLoadWithURL(request.url);
}

void SKAppSettingsWebViewController::webViewDidFinishLoad(UIWebView& webView) {
    // A page whose process ended before it answered says "", as an
    // untitled one does: the pane keeps the title it has.
    webView.evaluateJavaScript("document.title",
                               [weak = weakSelf<SKAppSettingsWebViewController>()](const std::string& title) {
                                   // The script's answer comes through a callback that may outlive
                                   // the pane, so only a weak reference is captured; the lock
                                   // keeps the pane alive while its title is set.
                                   Ref<SKAppSettingsWebViewController> controller = weak.lock();
                                   if (controller && !title.empty()) controller->navigationItem()->setTitle(title);
                               });
}

// True lets the web view load the address itself; false means it was refused or handed on
// elsewhere.
bool SKAppSettingsWebViewController::shouldStartLoadWithURL(const URL& address) {
    const std::string scheme = lower(address.scheme());
    if (scheme != "mailto") {
        if (scheme == "about") return true;
        // A file stays only in a page that is itself a file (the bundle's).
        const bool web = scheme == "http" || scheme == "https";
        // http and https count as one kind, so an http page may link to https on the same host and
        // stay in the view. With url_ empty nothing matches, and a web link goes to the
        // application.
        const bool sameKind = url_ && (web ? isWeb(*url_) : scheme == "file" && lower(url_->scheme()) == "file");
        if (sameKind && lower(address.host()) == lower(url_->host())) return true;
        // Only a web address leaves, to the desktop's browser.
        if (!web) {
            zlog("Refusing a settings page's link to %s", address.absoluteString().c_str());
            return false;
        }
        if (Ref<UIApplication> application = UIApplication::sharedApplication())
            application->openURL(address.absoluteString());
        return false;
    }
    const std::string& text = address.absoluteString();
    // Passes on what follows the first colon: "mailto:x?subject=Hi" becomes "x?subject=Hi".
    composeMail(text.substr(std::min(text.size(), text.find(':') + 1)));
    return false;
}

void SKAppSettingsWebViewController::composeMail(const std::string& resourceSpecifier) {
    std::vector<std::string> parts = split(resourceSpecifier, '?');
    // A second question mark makes the link malformed, and no sheet is shown.
    if (parts.size() > 2) return;
    auto composer = make<MFMailComposeViewController>();
    composer->setMailComposeDelegate(self<SKAppSettingsWebViewController>());
    std::vector<std::string> to;
    if (!parts[0].empty()) to.push_back(removingPercentEscapes(parts[0], UTF8StringEncoding).value_or(parts[0]));
    if (parts.size() == 2) {
        for (const std::string& piece : split(parts[1], '&')) {
            // Pieces are cut apart before their escapes are removed, so "subject=A%26B" arrives
            // whole as "A&B". A piece without exactly one equals sign is skipped.
            std::vector<std::string> pair = split(piece, '=');
            if (pair.size() != 2) continue;
            std::string name = lower(pair[0]);
            std::string value = removingPercentEscapes(pair[1], UTF8StringEncoding).value_or(pair[1]);
            if (name == "subject") {
                composer->setSubject(value);
            } else if (name == "body") {
                composer->setMessageBody(value, /*isHTML=*/false);
            } else if (name == "to") {
                // Adds to the recipients already taken from before the question mark; the full
                // list is set once, after the loop.
                for (std::string& address : split(value, ',')) to.push_back(std::move(address));
            } else if (name == "cc") {
                composer->setCcRecipients(split(value, ','));
            } else if (name == "bcc") {
                composer->setBccRecipients(split(value, ','));
            }
        }
    }
    composer->setToRecipients(to);
    presentModalViewController(composer, true);
}

void SKAppSettingsWebViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&,
                                                                                  MFMailComposeResult,
                                                                                  const std::optional<Error>&) {
    // The sheet closes whatever the outcome, sent, cancelled or failed, since the result and error
    // are not read.
    dismissModalViewControllerAnimated(true);
}

} // namespace zd
