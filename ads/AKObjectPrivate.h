// AKObjectPrivate: the life of one ad, behind every banner and interstitial.
//
// A load fetches the ad core script (revalidated with its server at most
// once a day), runs it in a hidden web view that turns the request's
// parameters into an ad URL and answers with an in-ad message, fetches the
// ad page from that URL, shows it in the ad's web view, pings the tracking
// URLs the page's response names, tells the delegates and arms the refresh
// timer the ad server sets. Every failure ends the load with its error and
// rearms the refresh timer, so that an ad is never stuck loading: a script
// page that fails, or gives no answer within ScriptAnswerSeconds, is a
// failure too. All on the main run loop.
#pragma once

#include "ads/AKCachedFile.h"
#include "ads/AKClickTracker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zd {

class AKBannerView;
class AKBannerWebViewDelegate;
class AKDelegateManager;
class AKRequest;
class AKRequestPrivate;
class AKWebView;
class AKWebViewDelegate;
class UIView;
class UIViewController;
class UIWebView;

class AKObjectPrivate : public Object, public AKCachedFileDelegate, public AKClickTrackerDelegate {
public:
    enum State : std::int32_t {
        Idle = 0,
        FetchingScript = 1,
        ScriptFailed = 2,
        BuildingAdURL = 3,
        FetchingAdPage = 4,
        Rendering = 5,
        Shown = 6,
        Failed = 7,
    };

    // An ad object for a banner (its web view goes into the view) or, with
    // no view, for an interstitial of the given frame.
    template <typename T = AKObjectPrivate> static Ref<T> create(CGRect frame, const Ref<UIView>& view = nullptr) {
        Ref<T> object = make<T>();
        object->setUp(frame, view);
        return object;
    }
    // How long the ad script's page has to answer before the load ends with
    // a time-out.
    static constexpr double ScriptAnswerSeconds = 20;

    AKObjectPrivate();
    ~AKObjectPrivate() override;

    void loadRequest(const Ref<AKRequest>& request);
    void loadInterstitialRequest(const Ref<AKRequest>& request);
    void cancelPendingActions();
    // Pings each URL (strings or URLs) with a click tracker of its own.
    void trackURLs(const std::vector<URL>& urls);

    std::vector<URL> pendingTrackingURLs() const { return pendingTrackingURLs_; }
    std::vector<URL> pendingClickURLs() const { return pendingClickURLs_; }
    std::string adHTMLString() const;
    URL adHTMLBaseURL() const;
    // The address of the ad core script, on the server of AKSettings.
    virtual std::string jsBuildAdURL() const;

    State state() const { return state_; }
    bool isMakingRequest() const;
    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string adUnitID) { adUnitID_ = std::move(adUnitID); }
    Ref<UIViewController> rootViewController() const { return rootViewController_.lock(); }
    void setRootViewController(const Ref<UIViewController>& controller) { rootViewController_ = controller; }
    const Ref<AKDelegateManager>& delegateManager() const { return delegateManager_; }
    const Ref<AKWebView>& webView() const { return webView_; }
    const Ref<UIWebView>& buildAdWebView() const { return buildAdWebView_; }
    const Ref<AKRequestPrivate>& request() const { return request_; }
    Ref<AKBannerView> adView() const;
    bool hasAutoRefreshed() const { return hasAutoRefreshed_; }
    std::int32_t supportedOrientations() const { return supportedOrientations_; }
    double timeLastLoaded() const { return timeLastLoaded_; }
    double reloadSeconds() const { return reloadSeconds_; }
    bool hasReloadTimer() const { return reloadTimer_ && reloadTimer_->isValid(); }
    size_t trackerCount() const { return trackers_.size(); }

    // Steps the web view delegates and the timers call.
    void adShown();
    void adWebViewFailed();
    void buildAdWebViewFailed();
    void scriptDidNotAnswer();
    void reloadCurrentRequest();
    void activateReloadTimer() { scheduleReloadTimer(reloadSeconds_); }
    void deactivateReloadTimer() { resetReloadTimer(); }

    // AKCachedFileDelegate
    void cachedFileDownloadDidEnd(AKCachedFile& file) override;
    void cachedFileDownloadDidFail(AKCachedFile& file, const std::optional<Error>& error) override;
    std::optional<Error> cachedFileShouldRedirectToURL(AKCachedFile& file, const URL& url) override;
    // AKClickTrackerDelegate
    void trackerDidFailWithError(AKClickTracker& tracker, const std::optional<Error>& error) override;
    void trackerDidRedirect(AKClickTracker& tracker, const URL& finalURL) override;

protected:
    void setUp(CGRect frame, const Ref<UIView>& view);

private:
    void loadPrivateRequest(const Ref<AKRequestPrivate>& request, bool autoRefresh);
    void ensureSupportFiles();
    void buildAdUrl();
    void failedToDownloadJavaScript();
    void setupBuildAdWebView();
    void resetBuildAdWebView();
    void addAdditionalParameters(Dictionary& parameters) const;
    void loadAdURL(const Value& userInfo);
    void scriptRefused(const char* what, const Value& userInfo);
    void setAdHTML(Ref<AKCachedFile> file);
    void processHTTPHeaders(const AKCachedFile& file);
    void showAd();
    void failedAdRequest(const AKCachedFile& file);
    void fail(int code);
    void changeState(State state);
    void addReloadInformationFromHeaders();
    void scheduleReloadTimer(double seconds);
    void resetReloadTimer();
    void cleanupTrackers();

    Weak<AKBannerView> adView_;
    std::string adUnitID_;
    Ref<AKDelegateManager> delegateManager_;
    Weak<UIViewController> rootViewController_;
    Ref<AKWebView> webView_;
    Ref<UIWebView> buildAdWebView_;
    Ref<AKBannerWebViewDelegate> webViewDelegate_;
    Ref<AKWebViewDelegate> buildAdWebViewDelegate_;
    Ref<Timer> buildAdTimer_;
    Ref<AKCachedFile> buildAdJS_;
    Ref<AKCachedFile> adHTML_;
    Ref<AKRequestPrivate> request_;
    State state_ = Idle;
    double timeLastLoaded_ = 0;
    std::set<Ref<AKClickTracker>> trackers_;
    std::vector<URL> pendingTrackingURLs_;
    std::vector<URL> pendingClickURLs_;
    Ref<Timer> reloadTimer_;
    double reloadSeconds_ = 0;
    bool hasAutoRefreshed_ = false;
    std::int32_t supportedOrientations_ = 1;
    std::vector<ObservationToken> observations_;
    std::vector<ObservationToken> buildObservations_;
};

} // namespace zd
