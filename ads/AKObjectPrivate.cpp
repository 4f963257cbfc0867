/*
 * Takes an ad from request to shown page and keeps it refreshed. loadPrivateRequest prepares the
 * request and ensureSupportFiles obtains the ad script; buildAdUrl runs that script in a hidden
 * web view, whose answer arrives through AKNotificationCenter. loadAdURL then fetches the answered
 * address into adHTML_, and showAd renders its text in webView_. state_ ties the steps together: a
 * new load is refused while one is under way, so a path that gives up must leave a resting state
 * behind. The reload timer starts the next round through reloadCurrentRequest.
 */
#include "ads/AKObjectPrivate.h"

#include "ads/AKBannerView.h"
#include "ads/AKBannerWebViewDelegate.h"
#include "ads/AKDelegateManager.h"
#include "ads/AKMacros.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKNotificationCenter.h"
#include "ads/AKRequestError.h"
#include "ads/AKRequestPrivate.h"
#include "ads/AKSettings.h"
#include "ads/AKStatistics.h"
#include "ads/AKStatisticsCore.h"
#include "ads/AKTiming.h"
#include "ads/AKViewController.h"
#include "ads/AKWebView.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"

#include <chrono>
#include <cstdlib>

namespace zd {
namespace {

// Whether the application has finished launching; a load during the launch
// counts as one in the foreground.
bool& didAppFinishLaunching() {
    static bool finished = false;
    return finished;
}

// Watches for the end of the launch from the start of the program.
const struct LaunchWatch {
    LaunchWatch() {
        // Static, so the observation outlives this constructor and the callback can end it without
        // a capture once the launch is over.
        static ObservationToken token = NotificationCenter::defaultCenter().observe(
            UIApplicationDidFinishLaunchingNotification, [](const Notification&) {
                didAppFinishLaunching() = true;
                token.reset();
            });
    }
} launchWatch;

bool applicationIsActive() {
    UIApplication* application = UIApplication::sharedApplicationPointer();
    if (!application) return true;
    // Until the launch has finished the state may not be active yet, so it is not held against the
    // load.
    return application->applicationState() == UIApplicationStateActive || !didAppFinishLaunching();
}

// Wall-clock seconds since 1970 rather than a steady clock, because ensureSupportFiles stores a
// time built from it and compares it in later runs.
Date now() {
    using namespace std::chrono;
    return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

Value rectDictionary(CGRect rect) {
    return Value(Dictionary{{"x", double(rect.origin.x)},
                            {"y", double(rect.origin.y)},
                            {"w", double(rect.size.width)},
                            {"h", double(rect.size.height)}});
}

// The hidden page's delegate: an in-ad message is handled as on any ad
// page, and a page that fails (not a navigation the delegate refused)
// ends the ad's load.
class BuildAdWebViewDelegate : public AKWebViewDelegate {
public:
    // The ad owns this delegate, so a strong reference back would keep both alive for good.
    explicit BuildAdWebViewDelegate(Weak<AKObjectPrivate> ad) : ad_(std::move(ad)) {}

    void webViewDidFailLoadWithError(UIWebView&, const Error& error) override {
        // The script answers by navigating to a message URL, and refusing that navigation reports
        // this error; taking it as a failure would end the load its answer should continue.
        if (error.domain() == WebKitErrorDomain && error.code() == WebKitErrorFrameLoadInterrupted) return;
        if (Ref<AKObjectPrivate> ad = ad_.lock()) ad->buildAdWebViewFailed();
    }

private:
    Weak<AKObjectPrivate> ad_;
};

std::string baseURLOf(const std::string& server) {
    std::optional<URL> url = URL::parse(server);
    if (!url || url->host().empty()) return server;
    std::string root = url->scheme() + "://" + url->host();
    if (url->port()) root += ":" + std::to_string(*url->port());
    return root + "/";
}

} // namespace

AKObjectPrivate::AKObjectPrivate() = default;

// Must run before any load: later steps use delegateManager_ and webView_ without a null check. It
// is apart from the constructor because self() and weakSelf() need an object that a Ref already
// holds.
void AKObjectPrivate::setUp(CGRect frame, const Ref<UIView>& view) {
    delegateManager_ = make<AKDelegateManager>();
    webView_ = make<AKWebView>(frame);
    webView_->setScalesPageToFit(false);
    webView_->setMediaPlaybackRequiresUserAction(true);
    // Stays hidden until adShown, so a page still rendering is not seen.
    webView_->setHidden(true);
    webViewDelegate_ = make<AKBannerWebViewDelegate>();
    webViewDelegate_->attach(self<AKObjectPrivate>());
    if (view) {
        // The banner is held weakly, so adView() can turn null later; addAdditionalParameters then
        // measures the web view instead.
        adView_ = cast<AKBannerView>(view);
        webView_->setFrame(view->bounds());
        view->addSubview(webView_);
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The ad owns the observation tokens, and through them the callbacks, so these must not own
    // the ad.
    Weak<AKObjectPrivate> weak = weakSelf<AKObjectPrivate>();
    auto pause = [weak](const Notification&) {
        if (auto ad = weak.lock()) ad->deactivateReloadTimer();
    };
    auto resume = [weak](const Notification&) {
        if (auto ad = weak.lock()) ad->activateReloadTimer();
    };
    observations_.push_back(center.observe(UIApplicationDidEnterBackgroundNotification, pause));
    observations_.push_back(center.observe(UIApplicationWillEnterForegroundNotification, resume));
    observations_.push_back(center.observe(AKViewControllerWillPresentFullScreen, pause));
    observations_.push_back(center.observe(AKViewControllerDidRelinquishFullScreen, resume));
}

AKObjectPrivate::~AKObjectPrivate() {
    // Everything that could call back is cut off first. Below, each delegate is cleared before its
    // view or file is stopped, so that stopping cannot report to an ad being destroyed.
    observations_.clear();
    cancelPreviousPerformRequestsWithTarget(this);
    resetReloadTimer();
    if (webView_) {
        webView_->setDelegate(nullptr);
        webView_->stopLoading();
    }
    if (buildAdTimer_) buildAdTimer_->invalidate();
    buildObservations_.clear();
    if (buildAdWebView_) buildAdWebView_->setDelegate(nullptr);
    if (buildAdJS_) {
        buildAdJS_->setDelegate({});
        buildAdJS_->cancel();
    }
    if (adHTML_) {
        adHTML_->setDelegate({});
        adHTML_->invalidate();
    }
    for (const Ref<AKClickTracker>& tracker : trackers_) tracker->reset();
}

Ref<AKBannerView> AKObjectPrivate::adView() const { return adView_.lock(); }

// Lists the resting states, so a state added to the enum counts as busy until it is named here.
// ScriptFailed rests too: a load may start from it.
bool AKObjectPrivate::isMakingRequest() const {
    return state_ != Idle && state_ != ScriptFailed && state_ != Shown && state_ != Failed;
}

std::string AKObjectPrivate::jsBuildAdURL() const {
    return AKSettings::shared().scriptServerURL + "/adk/adk-core-v40.js";
}

std::string AKObjectPrivate::adHTMLString() const {
    return adHTML_ ? adHTML_->content().value_or(std::string()) : std::string();
}

// Relative addresses in the ad page resolve against this URL, so the destination is preferred and
// the source serves only when the destination is empty.
URL AKObjectPrivate::adHTMLBaseURL() const {
    if (!adHTML_) return URL();
    return adHTML_->httpDestinationURL().isEmpty() ? adHTML_->sourceURL() : adHTML_->httpDestinationURL();
}

// Stops what is scheduled, not a load under way. It also drops a pending cleanupTrackers, which
// the next tracker callback schedules again.
void AKObjectPrivate::cancelPendingActions() {
    cancelPreviousPerformRequestsWithTarget(this);
    resetReloadTimer();
}

// ---- Starting a load ------------------------------------------------------------------

void AKObjectPrivate::loadRequest(const Ref<AKRequest>& request) {
    // A request of another class is ignored without telling the delegate; no request at all means
    // a fresh one with default values.
    if (request && !cast<AKRequestPrivate>(request)) return;
    loadPrivateRequest(request ? cast<AKRequestPrivate>(request) : make<AKRequestPrivate>(), false);
}

void AKObjectPrivate::loadInterstitialRequest(const Ref<AKRequest>& request) {
    if (request && !cast<AKRequestPrivate>(request)) return;
    Ref<AKRequestPrivate> interstitial = request ? cast<AKRequestPrivate>(request) : make<AKRequestPrivate>();
    // Set before loadPrivateRequest makes its copy, so the flag travels with the copy; it also
    // stays set on the caller's object.
    interstitial->setInterstitialAd(true);
    loadPrivateRequest(interstitial, false);
}

void AKObjectPrivate::loadPrivateRequest(const Ref<AKRequestPrivate>& request, bool autoRefresh) {
    // This return and the next are silent: the state stays and the delegate hears nothing, unlike
    // the version check, which reports a failure.
    if (isMakingRequest()) return;
    if (!applicationIsActive()) return;
    if (!AKRequestPrivate::deviceAtLeastMinimumOSMajorVersion(3, 0)) {
        changeState(Failed);
        fail(AKRequestError::OSVersionTooLow);
        return;
    }
    if (!autoRefresh) hasAutoRefreshed_ = false;
    // A refresh passes request_ itself, which is kept. Any other request is copied, so what the
    // caller changes on it afterwards does not reach this load or its refreshes.
    if (request != request_)
        request_ = request ? std::static_pointer_cast<AKRequestPrivate>(request->copy()) : make<AKRequestPrivate>();
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // A timing already there is left alone, so a later load does not move its start.
    if (!statistics.timingNamed("ptime")) statistics.startTimingNamed("ptime");
    request_->setCounter(static_cast<std::int32_t>(statistics.incrementAdRequestCount()));
    changeState(BuildingAdURL);
    ensureSupportFiles();
}

void AKObjectPrivate::ensureSupportFiles() {
    if (!buildAdJS_) {
        changeState(FetchingScript);
        std::optional<URL> script = URL::parse(jsBuildAdURL());
        buildAdJS_ = make<AKCachedFile>(weakSelf<AKObjectPrivate>(), script.value_or(URL()));
    }
    AKStatisticsCore store("AKObjectPrivate");
    const Value expiry = store.dateForKey("expireDate");
    const std::optional<std::string> stored = buildAdJS_->content();
    // While the script is fresh, the end of a download is called directly, so the stored copy
    // takes the same path as a fetched one, within this call. A missing or empty script is fetched
    // whatever the date says.
    if (expiry.isDate() && stored && !stored->empty() && expiry.date().seconds >= now().seconds) {
        cachedFileDownloadDidEnd(*buildAdJS_);
        return;
    }
    // 86400 seconds is one day: a check at second 1000 stores 87400, a load at 87400 still uses
    // the stored script, and one at 87401 validates it again. The date is written before the
    // outcome is known, so a failed check also counts for the day if an older script is stored.
    store.setDate(Value(Date{now().seconds + 86400}), "expireDate");
    store.synchronize();
    changeState(FetchingScript);
    buildAdJS_->validate();
}

// ---- The script ------------------------------------------------------------------------

void AKObjectPrivate::cachedFileDownloadDidEnd(AKCachedFile& file) {
    // Both files report to the same methods and are told apart by address; a file that has since
    // been replaced matches neither and is ignored.
    if (&file == buildAdJS_.get()) {
        buildAdUrl();
    } else if (&file == adHTML_.get()) {
        // The headers come first because showAd leads to adShown, which sends the tracking URLs
        // collected here.
        processHTTPHeaders(file);
        showAd();
    }
}

void AKObjectPrivate::cachedFileDownloadDidFail(AKCachedFile& file, const std::optional<Error>&) {
    if (&file == buildAdJS_.get()) failedToDownloadJavaScript();
    else if (&file == adHTML_.get()) failedAdRequest(file);
}

std::optional<Error> AKObjectPrivate::cachedFileShouldRedirectToURL(AKCachedFile& file, const URL&) {
    // Redirect responses can carry tracking headers too; processHTTPHeaders appends, so those of
    // each hop add to the final page's.
    if (&file == adHTML_.get()) processHTTPHeaders(file);
    return std::nullopt;
}

void AKObjectPrivate::failedToDownloadJavaScript() {
    changeState(ScriptFailed);
    const std::optional<std::string> stored = buildAdJS_ ? buildAdJS_->content() : std::nullopt;
    // A failed download falls back on the script stored earlier, even one past its expiry date.
    if (stored && !stored->empty()) {
        buildAdUrl();
        return;
    }
    fail(AKRequestError::NetworkError);
    addReloadInformationFromHeaders();
}

void AKObjectPrivate::buildAdUrl() {
    const std::string script = buildAdJS_ ? buildAdJS_->content().value_or(std::string()) : std::string();
    if (script.empty()) {
        // This method and failedToDownloadJavaScript can lead to each other. ScriptFailed marks
        // that the fallback has been tried, so an empty script ends in one reported failure
        // instead of another round.
        if (state_ == ScriptFailed) {
            fail(AKRequestError::NetworkError);
            addReloadInformationFromHeaders();
        } else {
            failedToDownloadJavaScript();
        }
        return;
    }
    changeState(BuildingAdURL);
    // Works on a local dictionary, so the slot name and frame added for this load do not stay in
    // request_.
    Dictionary parameters = request_->parameters();
    addAdditionalParameters(parameters);
    // The parameters hold outside text (the forum's publisher id): written
    // so that none of it can close the script element.
    const std::string json = AKMacros::scriptSafe(AKMacros::jsonify(Value(std::move(parameters))));
    // The observers and the delegate must be in place before the page loads, since its script may
    // answer as soon as it runs.
    setupBuildAdWebView();
    const std::string page = "<html><head><script>" + script + "</script><script>ADK_buildAdURL(" + json +
                             ");</script></head><body></body></html>";
    buildAdWebView_->loadHTMLString(page, URL::parse(baseURLOf(AKSettings::shared().adServerURL)));
}

void AKObjectPrivate::setupBuildAdWebView() {
    resetBuildAdWebView();
    Weak<AKObjectPrivate> weak = weakSelf<AKObjectPrivate>();
    buildAdWebViewDelegate_ = make<BuildAdWebViewDelegate>(weak);
    buildAdWebView_ = make<UIWebView>(CGRectMake(0, 0, 1, 1));
    buildAdWebView_->setHidden(true);
    buildAdWebView_->setDelegate(buildAdWebViewDelegate_);
    // A script that throws, lacks its build function or never answers
    // would leave the ad loading for good, refusing every later load.
    buildAdTimer_ = Timer::scheduled(ScriptAnswerSeconds, false, [weak](Timer&) {
        if (auto ad = weak.lock()) ad->scriptDidNotAnswer();
    });
    AKNotificationCenter& center = AKNotificationCenter::defaultCenter();
    // Each observer is bound to this web view as sender, so messages of the same name from other
    // ads' pages do not reach this ad.
    buildObservations_.push_back(center.observe(
        "loadAdURL",
        [weak](const Notification& n) {
            if (auto ad = weak.lock()) ad->loadAdURL(n.userInfo);
        },
        buildAdWebView_));
    buildObservations_.push_back(center.observe(
        "invalidRequest",
        [weak](const Notification& n) {
            if (auto ad = weak.lock()) ad->scriptRefused("Invalid Request", n.userInfo);
        },
        buildAdWebView_));
    buildObservations_.push_back(center.observe(
        "unableToServe",
        [weak](const Notification& n) {
            if (auto ad = weak.lock()) ad->scriptRefused("Unable to serve", n.userInfo);
        },
        buildAdWebView_));
}

// Called by each outcome of the script step, so whichever comes first removes the timer and the
// observers of the others. With nothing set up it does nothing, which lets setupBuildAdWebView
// call it on the first load as well.
void AKObjectPrivate::resetBuildAdWebView() {
    if (buildAdTimer_) buildAdTimer_->invalidate();
    buildAdTimer_.reset();
    buildObservations_.clear();
    if (buildAdWebView_) {
        // Cleared before stopLoading, so the interrupted load is not reported as a failure of the
        // ad.
        buildAdWebView_->setDelegate(nullptr);
        buildAdWebView_->stopLoading();
    }
    buildAdWebView_.reset();
    buildAdWebViewDelegate_.reset();
}

void AKObjectPrivate::addAdditionalParameters(Dictionary& parameters) const {
    if (!adUnitID_.empty()) parameters.set("slotname", adUnitID_);
    if (request_->interstitialAd()) {
        parameters.set("format", "interstitial_mb");
        // An interstitial sends no frame or bounds.
        return;
    }
    Ref<AKBannerView> banner = adView();
    const CGRect frame = banner ? banner->frame() : webView_->frame();
    const CGRect bounds = banner ? banner->bounds() : webView_->bounds();
    parameters.set("ad_frame", rectDictionary(frame));
    parameters.set("ad_bounds", rectDictionary(bounds));
}

void AKObjectPrivate::loadAdURL(const Value& userInfo) {
    // The answer has come, so the timeout must not fire while the ad page is being fetched.
    resetBuildAdWebView();
    const std::string target = userInfo["url"].stringValue();
    std::optional<URL> url = URL::parse(target);
    const bool usable = url && !url->host().empty() && (url->scheme() == "http" || url->scheme() == "https");
    if (userInfo.contains("errors") || !usable) {
        // A refused request is no load in progress: the ad tries again on
        // its refresh timer.
        changeState(Failed);
        fail(AKRequestError::InvalidRequest);
        addReloadInformationFromHeaders();
        return;
    }
    changeState(FetchingAdPage);
    if (userInfo["type"].stringValue() == "akmed")
        url = URL::parse(AKNetworkUtilities::appendQueryParameters(Dictionary{{"seq_num", "1"}}, *url));
    AKStatistics::sharedStatistics().startTimingNamed("prl");
    setAdHTML(make<AKCachedFile>(weakSelf<AKObjectPrivate>(), url.value_or(URL())));
}

void AKObjectPrivate::scriptDidNotAnswer() {
    // Without the hidden view the script step is already over, and a late call must not fail a
    // load that has moved on.
    if (!buildAdWebView_) return;
    zlog("<Ads> The ad script did not answer within %g seconds", ScriptAnswerSeconds);
    resetBuildAdWebView();
    changeState(Failed);
    fail(AKRequestError::Timeout);
    addReloadInformationFromHeaders();
}

void AKObjectPrivate::buildAdWebViewFailed() {
    if (!buildAdWebView_) return;
    resetBuildAdWebView();
    changeState(Failed);
    fail(AKRequestError::NetworkError);
    addReloadInformationFromHeaders();
}

// Both refusals reach the delegate as InvalidRequest; the wording in what goes only to the log.
void AKObjectPrivate::scriptRefused(const char* what, const Value& userInfo) {
    resetBuildAdWebView();
    zlog("<Ads> %s: %s", what, userInfo.description().c_str());
    changeState(Failed);
    fail(AKRequestError::InvalidRequest);
    addReloadInformationFromHeaders();
}

// ---- The ad page ------------------------------------------------------------------------

void AKObjectPrivate::setAdHTML(Ref<AKCachedFile> file) {
    if (file == adHTML_) return;
    if (adHTML_) {
        // The old file loses its delegate before it is invalidated, so its end cannot be taken for
        // the new page's.
        adHTML_->setDelegate({});
        adHTML_->invalidate();
    }
    adHTML_ = std::move(file);
    // Emptied before validate, since processHTTPHeaders only appends; otherwise the former ad's
    // tracking URLs would be sent again with the new one.
    pendingTrackingURLs_.clear();
    pendingClickURLs_.clear();
    // Comes after the assignment because the callbacks recognize the page by comparing with
    // adHTML_.
    if (adHTML_) adHTML_->validate();
}

void AKObjectPrivate::processHTTPHeaders(const AKCachedFile& file) {
    const std::optional<HTTPHeaders>& headers = file.httpHeaders();
    if (!headers) return;
    for (URL& url : AKNetworkUtilities::urlsInHeader(*headers, "X-Adk-Tracking-Urls"))
        pendingTrackingURLs_.push_back(std::move(url));
    for (URL& url : AKNetworkUtilities::urlsInHeader(*headers, "X-Adk-Click-Tracking-Urls"))
        pendingClickURLs_.push_back(std::move(url));
    // An orientation that maps to 0 leaves supportedOrientations_ as it was.
    if (std::optional<std::string> orientation = headers->value("X-Adk-Orientation"))
        if (std::int32_t code = AKViewController::orientationFromString(trimmedASCIIWhitespace(*orientation))) supportedOrientations_ = code;
    // Kept in the standard user defaults, so the value outlives this ad. strtod reads leading
    // digits and gives 0 for text that is no number.
    if (std::optional<std::string> timeout = headers->value("X-Adk-Interstitial-Timeout"); timeout && !timeout->empty())
        UserDefaults::standard().setDouble(std::strtod(timeout->c_str(), nullptr), "applicationTimeout");
}

void AKObjectPrivate::showAd() {
    const URL base = adHTMLBaseURL();
    const std::string text = trimmedASCIIWhitespace(adHTMLString());
    // Done before the page is judged, so an empty answer and a shown ad both get their next
    // refresh.
    addReloadInformationFromHeaders();
    if (text.empty()) {
        changeState(Failed);
        fail(AKRequestError::NoFill);
        return;
    }
    // Set before the load starts, because adShown acts only in this state.
    changeState(Rendering);
    webView_->loadHTMLString(text, base);
}

void AKObjectPrivate::adShown() {
    // Lets one rendering count once: a further call finds Shown and neither tells the delegate nor
    // sends the tracking URLs again.
    if (state_ != Rendering) return;
    changeState(Shown);
    webView_->setHidden(false);
    delegateManager_->didReceiveAd();
    trackURLs(pendingTrackingURLs_);
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    // "prl" has run since loadAdURL began fetching the page; "ppcl" starts now that the ad is
    // visible.
    statistics.endTimingNamed("prl");
    statistics.startTimingNamed("ppcl");
}

void AKObjectPrivate::adWebViewFailed() {
    // A failure after the ad is up leaves the ad in place. For an earlier one, showAd has already
    // set the refresh timer, so none is set here.
    if (state_ == Shown) return;
    changeState(Failed);
    fail(AKRequestError::NetworkError);
}

void AKObjectPrivate::failedAdRequest(const AKCachedFile& file) {
    changeState(Failed);
    const int status = file.httpStatusCode();
    // 400 blames the request, 404 or 503 the server; a status below 400 means the download failed
    // without an HTTP error and counts as a network failure.
    if (status == 400) {
        zlog("<Ads> Server rejected ad parameters.  Typically this is because the ad unit ID is incorrect.");
        fail(AKRequestError::InvalidRequest);
    } else if (status >= 400) {
        fail(AKRequestError::ServerError);
    } else {
        fail(AKRequestError::NetworkError);
    }
    addReloadInformationFromHeaders();
}

// Callers move state_ to a resting state first, so a delegate that asks for a new ad from its
// callback is not refused by isMakingRequest.
void AKObjectPrivate::fail(int code) {
    delegateManager_->didFailToReceiveAdWithError(AKRequestError::errorWithCode(code, request_.get()));
}

void AKObjectPrivate::changeState(State state) {
    // Entering the same state again has no effect, so the touch flag and load time are reset only
    // on a real change to Shown.
    if (state == state_) return;
    state_ = state;
    if (state == Shown) {
        webView_->setTouched(false);
        timeLastLoaded_ = AKTiming::counter();
    }
}

// ---- Refreshing -------------------------------------------------------------------------

void AKObjectPrivate::addReloadInformationFromHeaders() {
    // A rate from the ad page wins; a missing or blank one falls back on the last rate used. When
    // the script step fails, adHTML_ may still be the former page, whose rate then applies.
    std::optional<std::string> rate;
    if (adHTML_ && adHTML_->httpHeaders()) rate = adHTML_->httpHeaders()->value("X-Adk-Refresh-Rate");
    if (rate && !trimmedASCIIWhitespace(*rate).empty()) scheduleReloadTimer(std::strtod(rate->c_str(), nullptr));
    else scheduleReloadTimer(reloadSeconds_);
}

void AKObjectPrivate::scheduleReloadTimer(double seconds) {
    resetReloadTimer();
    // Written this way to catch NaN as well, which strtod can return. A rate of "0" leaves the
    // timer off but keeps reloadSeconds_, so a later page without the header refreshes at the
    // former rate.
    if (!(seconds > 0)) return;
    reloadSeconds_ = seconds;
    // Fires once; the load it starts sets the next timer when it ends.
    reloadTimer_ = Timer::scheduled(seconds, false, [weak = weakSelf<AKObjectPrivate>()](Timer&) {
        if (auto ad = weak.lock()) ad->reloadCurrentRequest();
    });
}

void AKObjectPrivate::resetReloadTimer() {
    if (reloadTimer_) reloadTimer_->invalidate();
    reloadTimer_.reset();
}

void AKObjectPrivate::reloadCurrentRequest() {
    loadPrivateRequest(request_, true);
}

// ---- Tracking ---------------------------------------------------------------------------

void AKObjectPrivate::trackURLs(const std::vector<URL>& urls) {
    for (const URL& url : urls) {
        auto tracker = make<AKClickTracker>();
        tracker->setDelegate(weakSelf<AKObjectPrivate>());
        // trackers_ keeps the tracker alive during its request, as the local reference ends with
        // this pass of the loop.
        trackers_.insert(tracker);
        tracker->trackURL(url);
    }
}

void AKObjectPrivate::trackerDidFailWithError(AKClickTracker&, const std::optional<Error>&) {
    // Put off because the tracker is still inside its own callback; erasing it here could destroy
    // it while it runs. With the ad as target, the destructor can cancel the call.
    performAfterDelay(this, 0, [weak = weakSelf<AKObjectPrivate>()] {
        if (auto ad = weak.lock()) ad->cleanupTrackers();
    });
}

void AKObjectPrivate::trackerDidRedirect(AKClickTracker&, const URL&) {
    performAfterDelay(this, 0, [weak = weakSelf<AKObjectPrivate>()] {
        if (auto ad = weak.lock()) ad->cleanupTrackers();
    });
}

void AKObjectPrivate::cleanupTrackers() {
    // Only finished trackers go; those still waiting for an answer stay owned.
    std::erase_if(trackers_, [](const Ref<AKClickTracker>& tracker) { return tracker->hasTracked(); });
}

} // namespace zd
