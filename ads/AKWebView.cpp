#include "ads/AKWebView.h"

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

Ref<UIView> AKWebView::hitTest(CGPoint point, UIEvent* event) {
    Ref<UIView> hit = UIWebView::hitTest(point, event);
    if (hit && event && event->type() == UIEventTypeTouches) touched_ = true;
    return hit;
}

} // namespace zd
