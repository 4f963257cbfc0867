#include "ads/AKWebView.h"

#include "ads/AKTiming.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIEvent.h"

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
    return age >= 0 && age <= TapLifetime;
}

bool AKWebView::consumeTouch() {
    const bool waiting = touched();
    tappedAt_.reset();
    return waiting;
}

void AKWebView::setTouched(bool touched) {
    if (touched) tappedAt_ = AKTiming::counter();
    else tappedAt_.reset();
}

Ref<UIView> AKWebView::hitTest(CGPoint point, UIEvent* event) {
    Ref<UIView> hit = UIWebView::hitTest(point, event);
    if (hit && event && event->type() == UIEventTypeTouches) setTouched(true);
    return hit;
}

} // namespace zd
