/*
 * Routes an ad's click to a screen inside the application or out to the system. openNotification
 * picks the route from the message's parameters, and the other open methods can also be called
 * directly. The routes that present a screen need a live view controller and do nothing without
 * one; they ping the click URLs only after presenting. openApp pings first, since the application
 * is about to be left, and counts its waits in one number shared by all openers.
 */
#include "ads/AKOpener.h"

#include "ads/AKBrowserController.h"
#include "ads/AKClickTracker.h"
#include "ads/AKDelegateManager.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKNotification.h"
#include "ads/AKObjectPrivate.h"
#include "ads/AKStatistics.h"
#include "ads/AKWebAppViewController.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "platform/foundation/DelayedPerform.h"

namespace zd {
namespace {

int& retryCount() {
    static int count = 0;
    return count;
}

// Keeps empty pieces, so "a,,b" gives "a", "" and "b". An empty text gives an empty list instead,
// so a mail without "cc" gets no Cc recipients rather than one blank one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string textOf(const Dictionary& dictionary, std::string_view key) {
    const Value* value = dictionary.find(key);
    return value ? value->stringValue() : std::string();
}

} // namespace

AKOpener::AKOpener() = default;

int AKOpener::openAppRetryCount() { return retryCount(); }

void AKOpener::openNotification(const AKNotification& notification) {
    const std::string kind = notification.parameter("a");
    const std::string target = notification.parameter("u");
    const std::string html = notification.parameter("html");
    const std::string letter = notification.parameter("o");
    // A web app may come as bare HTML; other kinds have nothing to open without a target.
    if (target.empty() && !(kind == "webapp" && !html.empty())) return;
    const std::int32_t orientations = letter == "p"   ? AKViewController::OrientationPortrait
                                      : letter == "l" ? AKViewController::OrientationLandscape
                                                      : AKViewController::OrientationAny;
    std::optional<URL> url;
    if (!target.empty()) url = URL::parse(AKStatistics::sharedStatistics().urlForClick(target));
    // An unknown or missing kind falls through to openApp. A "webapp" message with both a target
    // and HTML opens the target; the HTML serves only when there is no URL.
    if (kind == "browser" || kind == "video") openBrowserToURL(url, orientations);
    else if (kind == "webapp" && url) openWebApp(url, orientations);
    else if (kind == "webapp") openWebAppWithHTML(html, orientations);
    else openApp(url);
}

void AKOpener::didOpen() {
    // The ad is held weakly: once it is gone, openings still work but ping nothing.
    if (Ref<AKObjectPrivate> ad = adController()) ad->trackURLs(ad->pendingClickURLs());
}

// While pings keep running, the first three calls find 0, 1 and 2 in the count and wait; the
// fourth finds 3 and leaves anyway, about 0.9 s after the first. The && raises the count only
// while pings run, and leaving sets it back to 0 so that the next click gets its full waits.
void AKOpener::openApp(const std::optional<URL>& url) {
    if (!url || url->isEmpty()) return;
    didOpen();
    // Give the click pings a moment to leave before the application does.
    if (AKClickTracker::activeTrackings() && retryCount()++ < 3) {
        // The strong reference in the closure keeps the opener alive until the retry runs.
        performAfterDelay(this, 0.3, [keep = self<AKOpener>(), url] { keep->openApp(url); });
        return;
    }
    retryCount() = 0;
    if (delegateManager_) delegateManager_->willLeaveApplication();
    performAfterDelay(this, 0, [text = url->absoluteString()] { LTBaseNavigator::openExternalURL(text); });
}

void AKOpener::openBrowserToURL(const std::optional<URL>& url, std::int32_t supportedOrientations) {
    Ref<UIViewController> controller = viewController();
    if (!controller || !url || url->isEmpty()) return;
    auto browser = make<AKBrowserController>();
    browser->setSupportedOrientations(supportedOrientations);
    browser->setOpeningWebView(openingWebView());
    browser->load(url, referringURL_);
    if (delegateManager_) browser->setDelegateManager(delegateManager_);
    browser->presentFromViewController(controller);
    didOpen();
}

// Setup shared by both web app routes; the caller still has to load and present the screen.
Ref<AKWebAppViewController> AKOpener::webAppOrientations(std::int32_t supportedOrientations) {
    auto screen = make<AKWebAppViewController>();
    screen->setSupportedOrientations(supportedOrientations);
    screen->setOpeningWebView(openingWebView());
    if (delegateManager_) screen->setDelegateManager(delegateManager_);
    return screen;
}

void AKOpener::openWebApp(const std::optional<URL>& url, std::int32_t supportedOrientations) {
    Ref<UIViewController> controller = viewController();
    if (!controller || !url || url->isEmpty()) return;
    Ref<AKWebAppViewController> screen = webAppOrientations(supportedOrientations);
    screen->load(url);
    screen->presentFromViewController(controller);
    didOpen();
}

void AKOpener::openWebAppWithHTML(const std::string& html, std::int32_t supportedOrientations) {
    Ref<UIViewController> controller = viewController();
    if (!controller || html.empty()) return;
    Ref<AKWebAppViewController> screen = webAppOrientations(supportedOrientations);
    screen->loadHTML(html, std::nullopt);
    screen->presentFromViewController(controller);
    didOpen();
}

void AKOpener::openEmailComposer(const std::optional<URL>& url) {
    Ref<UIViewController> controller = viewController();
    if (!controller || !url || url->isEmpty()) return;
    const std::string& full = url->absoluteString();
    // Drops the seven characters of "mailto:" without checking them, so callers must pass a URL of
    // that scheme. "mailto:ann,bob?cc=eve" leaves "ann,bob?cc=eve": the question mark is at 7, the
    // recipients are ann and bob, and cc is eve. With no question mark, the whole text is
    // recipients.
    const std::string text = full.size() > 7 ? full.substr(7) : std::string();
    const size_t question = text.find('?');
    const std::string recipient = text.substr(0, question);
    const Dictionary fields = question == std::string::npos
                                  ? Dictionary()
                                  : AKNetworkUtilities::dictionaryFromQueryString(std::string_view(text).substr(question + 1));
    auto sheet = make<MFMailComposeViewController>();
    sheet->setMailComposeDelegate(self<AKOpener>());
    sheet->setToRecipients(split(recipient, ','));
    sheet->setCcRecipients(split(textOf(fields, "cc"), ','));
    sheet->setBccRecipients(split(textOf(fields, "bcc"), ','));
    sheet->setSubject(textOf(fields, "subject"));
    sheet->setMessageBody(textOf(fields, "body"), false);
    sheet->setModalTransitionStyle(UIModalTransitionStyleCoverVertical);
    controller->presentModalViewController(sheet, true);
    didOpen();
}

// Sent, cancelled and failed mails all just close the sheet, as the result and the error are
// ignored.
void AKOpener::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& sheet, MFMailComposeResult,
                                                              const std::optional<Error>&) {
    if (Ref<UIViewController> presenting = sheet.presentingViewController()) presenting->dismissModalViewControllerAnimated(true);
    if (Ref<UIViewController> controller = viewController()) controller->becomeFirstResponder();
}

} // namespace zd
