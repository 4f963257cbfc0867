/*
 * Sets up a transparent web view and keeps the time of the last tap inside it. tapEnded stores the
 * time, touched checks its age without using it up, and consumeTouch checks and clears it.
 */
#include "ads/AKWebView.h"

#include "ads/AKTiming.h"
#include "platform/graphics/UIColor.h"

namespace zd {

AKWebView::AKWebView(CGRect frame) : UIWebView(frame) {
    setClipsToBounds(true);
    setScalesPageToFit(true);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setDataDetectorTypes(UIDataDetectorTypeNone);
    setAllowsInlineMediaPlayback(true);
    setMediaPlaybackRequiresUserAction(false);
}

bool AKWebView::touched() const {
    if (!tappedAt_) return false;
    const double age = AKTiming::counter() - *tappedAt_;
    // A tap 1.5 seconds old counts, one 2.5 seconds old does not, and neither does a negative age.
    return age >= 0 && age <= TapLifetime;
}

bool AKWebView::consumeTouch() {
    const bool waiting = touched();
    // Cleared even when the tap has already lapsed.
    tappedAt_.reset();
    return waiting;
}

void AKWebView::setTouched(bool touched) {
    if (touched) tappedAt_ = AKTiming::counter();
    else tappedAt_.reset();
}

void AKWebView::tapEnded(CGPoint point) {
    if (pointInside(point, nullptr)) setTouched(true);
}

} // namespace zd
