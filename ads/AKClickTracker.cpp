/*
 * Runs one ping at a time as an AKCachedFile download and turns its outcome into a delegate call.
 * trackURL() starts the download, which reports back through the cachedFile callbacks; these end
 * in finish() or in the failure path. hasTracked_ latches the first outcome, so a later callback
 * for the same ping is ignored. The count of running pings is shared by all trackers, and counted_
 * makes each tracker give back only what it added.
 */
#include "ads/AKClickTracker.h"

#include "ads/AKRequestError.h"
#include "ads/AKStatistics.h"

#include <algorithm>

namespace zd {
namespace {

int& activeCount() {
    static int count = 0;
    return count;
}

} // namespace

AKClickTracker::~AKClickTracker() { reset(); }

bool AKClickTracker::activeTrackings() { return activeCount() != 0; }

// A missing or empty URL returns before reset(), so a ping already running goes on undisturbed.
void AKClickTracker::trackURL(const std::optional<URL>& url) {
    if (!url || url->isEmpty()) return;
    // Has to precede the increment: it gives back the previous ping's count and clears
    // hasTracked_, without which finish() would ignore the new ping.
    reset();
    // No background tasks here: the count keeps openApp waiting instead.
    ++activeCount();
    counted_ = true;
    tracker_ = make<AKCachedFile>(weakSelf<AKClickTracker>(), *url);
    tracker_->validate();
}

URL AKClickTracker::trackingURL() const {
    if (!redirectTarget_.isEmpty()) return redirectTarget_;
    if (!tracker_) return URL();
    return tracker_->httpDestinationURL().isEmpty() ? tracker_->sourceURL() : tracker_->httpDestinationURL();
}

void AKClickTracker::finish(AKCachedFile& file) {
    if (hasTracked_) return;
    hasTracked_ = true;
    AKStatistics::sharedStatistics().addClickTrackingURL(file.sourceURL());
    // The URL is read and the count given back before the delegate runs, since the delegate may
    // call trackURL() and so replace both.
    const URL finalURL = trackingURL();
    endBackgroundWork();
    Ref<AKClickTracker> keep = self<AKClickTracker>();
    if (auto delegate = delegate_.lock()) delegate->trackerDidRedirect(*this, finalURL);
}

void AKClickTracker::cachedFileDownloadDidEnd(AKCachedFile& file) { finish(file); }

void AKClickTracker::cachedFileDownloadDidFail(AKCachedFile& file, const std::optional<Error>& error) {
    if (hasTracked_) return;
    // A redirect the HTTP layer would not follow (another scheme) is the
    // ping's end as well.
    if (file.httpStatusCode() >= 300 && file.httpStatusCode() < 400 && file.httpHeaders()) {
        // For example, a 302 whose Location has the scheme "tel" counts as done, while "https"
        // passes the prefix test and stays a failure.
        if (std::optional<std::string> location = file.httpHeaders()->value("Location")) {
            std::optional<URL> target = URL::parse(*location);
            if (target && !target->scheme().starts_with("http")) {
                redirectTarget_ = *target;
                finish(file);
                return;
            }
        }
    }
    hasTracked_ = true;
    endBackgroundWork();
    Ref<AKClickTracker> keep = self<AKClickTracker>();
    if (auto delegate = delegate_.lock()) delegate->trackerDidFailWithError(*this, error);
}

std::optional<Error> AKClickTracker::cachedFileShouldRedirectToURL(AKCachedFile& file, const URL& url) {
    std::string scheme = url.scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme.starts_with("http")) return std::nullopt;
    // A store or another program: the ping has reached its end.
    finish(file);
    // The error makes the download fail, but finish() has already set hasTracked_, so that failure
    // is not reported.
    return AKRequestError::errorWithCode(AKRequestError::InvalidRequest);
}

void AKClickTracker::endBackgroundWork() {
    if (counted_) {
        counted_ = false;
        activeCount() = std::max(0, activeCount() - 1);
    }
}

void AKClickTracker::reset() {
    hasTracked_ = false;
    redirectTarget_ = URL();
    if (tracker_) {
        // Detached first, so that nothing the old download still does can reach this tracker.
        tracker_->setDelegate({});
        tracker_->invalidate();
        tracker_.reset();
    }
    endBackgroundWork();
}

} // namespace zd
