/*
 * Decides whether a navigation asked for by an ad's page may load, and carries out the messages a
 * page sends as addresses. Messages are handled here or passed to AKNotificationCenter, and are
 * refused as navigations. Web addresses load, while mail and other outside schemes reach the
 * opener only if a tap is waiting. Work that closes the screen or runs scripts in answer to a
 * message is delayed until the engine has its reply. After each load the page is sent its
 * orientation.
 */
#include "ads/AKWebViewDelegate.h"

#include "ads/AKClickTracker.h"
#include "ads/AKIdentifierUtilities.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKNotification.h"
#include "ads/AKNotificationCenter.h"
#include "ads/AKOpener.h"
#include "ads/AKStatistics.h"
#include "ads/AKViewController.h"
#include "ads/AKWebView.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AudioServices.h"
#include "platform/ui/UIApplication.h"

#include <algorithm>

namespace zd {
namespace {

std::string lowered(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Empty parts are kept: "a,,b" gives "a", an empty string and "b". Text without a separator gives
// one part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

AKWebViewDelegate::AKWebViewDelegate() : opener_(make<AKOpener>()) {}

AKWebViewDelegate::~AKWebViewDelegate() {
    // Delayed blocks scheduled for this delegate are dropped with it.
    cancelPreviousPerformRequestsWithTarget(this);
    if (tracker_) tracker_->reset();
}

// Asking uses the tap up, so call this only when about to act. A web view that is not an AKWebView
// records no taps and gets false.
bool AKWebViewDelegate::useTap(UIWebView& webView) {
    auto* adWebView = dynamic_cast<AKWebView*>(&webView);
    return adWebView && adWebView->consumeTouch();
}

bool AKWebViewDelegate::webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const URLRequest& request,
                                                                        UIWebViewNavigationType type) {
    if (std::optional<std::string> agent = request.headers.value("User-Agent"))
        AKNetworkUtilities::setUserAgentString(*agent);
    // Set again for each request, because the view controller can be replaced or cleared during
    // the delegate's life.
    opener_->setViewController(viewController());
    const URL& url = request.url;
    Ref<UIWebView> asking = webView.self<UIWebView>();

    if (AKNotification::isNotificationURL(url)) {
        Ref<AKNotification> message = AKNotification::notificationFromURL(url);
        // An address that looks like a message but yields none is refused without being announced.
        if (!message) return false;
        NotificationCenter::defaultCenter().post(
            AKWebViewDelegateDidReceiveWebAction, asking,
            Value(Dictionary{{"u", url.absoluteString()}, {"a", message->name()}}));
        const std::string& name = message->name();
        if (name == "click" || name == "httpTrack") {
            trackURL(message->parameter("u"));
        } else if (name == "close") {
            // After the engine's question is answered: the screen takes this
            // web view with it.
            if (auto screen = cast<AKViewController>(viewController()))
                performAfterDelay(this, 0, [weak = Weak<AKViewController>(screen)] {
                    if (auto strong = weak.lock()) strong->relinquishScreen();
                });
        } else if (name == "log") {
            zlog("%s", message->parameter("string").c_str());
        } else if (name == "open") {
            // Whatever it opens, a screen over the application or another
            // program, it is the person's tap that opens it.
            if (useTap(webView)) opener_->openNotification(*message);
        } else if (name == "vibrate") {
            if (useTap(webView)) AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
        } else if (name == "canOpenURLs") {
            // The page hears the answer once the engine has its own.
            performAfterDelay(this, 0, [weak = weakSelf<AKWebViewDelegate>(), urls = split(message->parameter("urls"), ','),
                                        target = Weak<UIWebView>(asking)] {
                // Both the delegate and the page may be gone by the time the block runs, so each
                // is held weakly and checked.
                Ref<AKWebViewDelegate> strong = weak.lock();
                Ref<UIWebView> page = target.lock();
                if (strong && page) strong->processCanOpenURLs(urls, *page);
            });
        } else if (name == "evalInOpener") {
            // Without an opening web view the message is dropped, and the page gets no result.
            if (openingWebView()) {
                Dictionary parameters = message->parameters();
                performAfterDelay(this, 0, [weak = weakSelf<AKWebViewDelegate>(), parameters, asking = Weak<UIWebView>(asking)] {
                    if (auto strong = weak.lock()) strong->evaluateJavaScriptInOpener(parameters, asking);
                });
            }
        } else {
            // Names not handled above go to observers. "settings" travels this way to
            // AKViewController, which reads its orientations from it.
            AKNotificationCenter::defaultCenter().postNotificationFromURL(url, asking, 0);
        }
        return false;
    }

    // A load of type Other to a bare host, with a path of "/" or nothing, is not announced. A link
    // click to the same address is, and so is a load of "/page".
    if (!(type == UIWebViewNavigationTypeOther && url.path().size() <= 1))
        NotificationCenter::defaultCenter().post(AKWebViewDelegateDidReceiveWebAction, asking,
                                                 Value(Dictionary{{"u", url.absoluteString()}}));
    // Lowered so that "HTTPS" and "https" are treated alike.
    const std::string scheme = lowered(url.scheme());
    if (scheme == "mailto") {
        if (useTap(webView)) opener_->openEmailComposer(url);
        return false;
    }
    if (scheme == "file") return false;
    if (scheme == "about" || scheme == "http" || scheme == "https") return true;
    // Any other scheme belongs to another program and needs a tap. Without one the navigation is
    // refused and nothing opens.
    if (useTap(webView)) opener_->openApp(url);
    return false;
}

void AKWebViewDelegate::countPersonsNavigation(const URLRequest& request, UIWebViewNavigationType type) {
    // Only followed links and submitted forms count as a person's navigation; loads of other
    // types, such as those of type Other, do not.
    if (type != UIWebViewNavigationTypeLinkClicked && type != UIWebViewNavigationTypeFormSubmitted) return;
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    if (request.url.scheme() == "http") statistics.incrementPageNavigationCount();
    else if (request.url.scheme() == "https") statistics.incrementSSLPageNavigationCount();
}

void AKWebViewDelegate::notePageShown() {
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // Once a "plpd" timing is found, further pages neither end "plpl" nor restart "plpd". The
    // screen's viewDidDisappear ends "plpd".
    if (statistics.timingNamed("plpd")) return;
    statistics.endTimingNamed("plpl");
    statistics.startTimingNamed("plpd");
}

void AKWebViewDelegate::webViewDidFinishLoad(UIWebView& webView) {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        notifyWebViewOfOrientationChange(webView, application->statusBarOrientation());
    if (!hasLoadedAtLeastOnce_) {
        // Set before the hook is called, so loadedFirstPage runs once per delegate even if it
        // leads to another finished load.
        hasLoadedAtLeastOnce_ = true;
        loadedFirstPage(webView);
    }
}

// Turns an interface orientation into the angle a page reads from window.orientation: 3 becomes 90
// and 4 becomes -90. Values outside 1 to 4 send nothing.
void AKWebViewDelegate::notifyWebViewOfOrientationChange(UIWebView& webView, int orientation) {
    int angle = 0;
    switch (orientation) {
    case 1: angle = 0; break;
    case 2: angle = 180; break;
    case 3: angle = 90; break;
    case 4: angle = -90; break;
    default: return;
    }
    // The getter is defined before the handler is called, so a handler that reads
    // window.orientation sees the new angle.
    webView.evaluateJavaScript("window.__defineGetter__('orientation',function(){return " + std::to_string(angle) +
                               ";});window.onorientationchange();");
}

void AKWebViewDelegate::evaluateJavaScriptInOpener(const Dictionary& parameters, const Weak<UIWebView>& asking) {
    // Looked up again because this runs from a delayed block, and the opening page may have gone
    // since the message came.
    Ref<UIWebView> opening = openingWebView();
    if (!opening) return;
    const Value* script = parameters.find("js");
    // The result arrives through a callback, so the asking page is held weakly and is answered
    // only if it still exists.
    opening->evaluateJavaScript(script ? script->stringValue() : std::string(), [asking](const std::string& result) {
        if (Ref<UIWebView> target = asking.lock())
            AKNotificationCenter::postJSNotification("evalJavaScriptInOpenerResult", Value(Dictionary{{"result", result}}),
                                                     *target);
    });
}

void AKWebViewDelegate::processCanOpenURLs(const std::vector<std::string>& urls, UIWebView& webView) {
    Dictionary answers = AKIdentifierUtilities::sharedInstance().canOpenURLs(urls);
    AKNotificationCenter::postJSNotification("openableURLs", Value(std::move(answers)), webView);
}

void AKWebViewDelegate::trackURL(const std::string& url) {
    std::optional<URL> target = URL::parse(url);
    if (!target || target->isEmpty()) return;
    // Made for the first valid address and then reused for later ones.
    if (!tracker_) tracker_ = make<AKClickTracker>();
    tracker_->trackURL(target);
}

int AKWebViewDelegate::intForKey(std::string_view key, const Dictionary& dictionary) {
    const Value* value = dictionary.find(key);
    // A missing key gives -1, which a caller cannot tell from a stored -1.
    return value ? value->intValue() : -1;
}

} // namespace zd
