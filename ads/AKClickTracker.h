// AKClickTracker: pings one tracking URL in the background.
//
// The ping is a download that follows http redirects and ends, as done, at
// the first redirect to another scheme (a store or a program) without going
// there. While a ping runs the class counts it, so that leaving the
// application can wait for it; the count is all this platform has of a
// background task.
#pragma once

#include "ads/AKCachedFile.h"

#include <optional>

namespace zd {

class AKClickTracker;

class AKClickTrackerDelegate {
public:
    virtual ~AKClickTrackerDelegate() = default;
    virtual void trackerDidFailWithError(AKClickTracker&, const std::optional<Error>&) {}
    virtual void trackerDidRedirect(AKClickTracker&, const URL& /*finalURL*/) {}
};

class AKClickTracker : public Object, public AKCachedFileDelegate {
public:
    ~AKClickTracker() override;

    // Abandons a running ping and starts one for the URL.
    void trackURL(const std::optional<URL>& url);
    void reset();
    bool hasTracked() const { return hasTracked_; }
    // The URL after redirects; empty before a ping.
    URL trackingURL() const;
    Weak<AKClickTrackerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<AKClickTrackerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether any ping is running.
    static bool activeTrackings();

    // AKCachedFileDelegate
    void cachedFileDownloadDidEnd(AKCachedFile& file) override;
    void cachedFileDownloadDidFail(AKCachedFile& file, const std::optional<Error>& error) override;
    std::optional<Error> cachedFileShouldRedirectToURL(AKCachedFile& file, const URL& url) override;

private:
    void finish(AKCachedFile& file);
    void endBackgroundWork();

    bool hasTracked_ = false;
    Ref<AKCachedFile> tracker_;
    Weak<AKClickTrackerDelegate> delegate_;
    bool counted_ = false;
    // Where a redirect to another scheme pointed.
    URL redirectTarget_;
};

} // namespace zd
