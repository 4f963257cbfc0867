/*
 * Draws a rounded track, a fill as wide as the progress and an outline over both, in colours
 * chosen by the style; setters ask for a new drawing.
 */
#include "platform/ui/UIProgressView.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kHeight = 9;

} // namespace

UIProgressView::UIProgressView(UIProgressViewStyle style) : UIView(CGRectMake(0, 0, 150, kHeight)), style_(style) {
    setOpaque(false);
}

UIProgressView::UIProgressView(CGRect frame) : UIView(frame) { setOpaque(false); }

void UIProgressView::setProgressViewStyle(UIProgressViewStyle style) {
    style_ = style;
    setNeedsDisplay();
}

void UIProgressView::setProgress(float progress) {
    // Clamping would let NaN through, and as NaN equals nothing, the test below would never stop a
    // redraw; it counts as 0.
    progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0f, 1.0f);
    if (progress == progress_) return;
    progress_ = progress;
    setNeedsDisplay();
}

CGSize UIProgressView::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, kHeight); }

void UIProgressView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // Half a point in, the outline 1 point wide stays within the bounds.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    CGFloat radius = std::min<CGFloat>(4, b.size.height / 2);
    bool bar = style_ == UIProgressViewStyleBar;
    detail::fillRoundedRect(*c, b, radius, bar ? CGColor::gray(0.3) : CGColor::gray(0.97));
    CGRect done = b;
    // In a view 150 wide the track is 149, so progress 0.5 fills 74.5.
    done.size.width = b.size.width * progress_;
    if (done.size.width > 0)
        detail::fillRoundedRect(*c, done, radius, bar ? CGColor::gray(0.95) : CGColor::rgb(0.25, 0.47, 0.9));
    detail::strokeRoundedRect(*c, b, radius, CGColor::gray(bar ? 0.15 : 0.55), 1);
}

} // namespace zd
