/*
 * Paints one dot per page and turns a lifted tap into a page number. Both dot styles are looked up
 * on first use and kept; a new selector drops them, and the next measuring or drawing fetches them
 * again. Measuring and drawing share metrics taken from the normal style alone, so the current dot
 * gets the same box as the others. The setters at most ask for a redraw, while a tap also notifies
 * the control's targets.
 */
#include "lattice/launcher/LTPageControl.h"

#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTStyle.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UITouch.h"

#include <cmath>

namespace zd {

// Drawing covers only the dots, so the view is clear and not opaque, letting what lies behind show
// between them.
LTPageControl::LTPageControl(CGRect frame) : UIControl(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

void LTPageControl::setNumberOfPages(int pages) {
    if (pages == numberOfPages_) return;
    numberOfPages_ = pages;
    setNeedsDisplay();
}

// Sends no value-changed event, so an owner can set the page from its own scrolling without being
// called back.
void LTPageControl::setCurrentPage(int page) {
    if (page == currentPage_) return;
    currentPage_ = page;
    setNeedsDisplay();
}

void LTPageControl::setDotStyle(std::string_view selector) {
    if (selector == dotStyle_) return;
    dotStyle_ = selector;
    normalDotStyle_.reset();
    currentDotStyle_.reset();
    setNeedsDisplay();
}

void LTPageControl::setHidesForSinglePage(bool hides) {
    if (hides == hidesForSinglePage_) return;
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

const Ref<LTStyle>& LTPageControl::normalDotStyle() const {
    if (!normalDotStyle_)
        normalDotStyle_ = LTStyleSheet::globalStyleSheet()->styleWithSelector(dotStyle_, UIControlStateNormal);
    return normalDotStyle_;
}

const Ref<LTStyle>& LTPageControl::currentDotStyle() const {
    if (!currentDotStyle_)
        currentDotStyle_ = LTStyleSheet::globalStyleSheet()->styleWithSelector(dotStyle_, UIControlStateSelected);
    return currentDotStyle_;
}

LTPageControl::DotMetrics LTPageControl::dotMetrics() const {
    DotMetrics metrics;
    const Ref<LTStyle>& style = normalDotStyle();
    if (!style) return metrics;
    LTStyleContext context;
    metrics.size = style->addToSize(CGSizeZero, context);
    if (Ref<LTBoxStyle> box = style->firstStyleOfClass<LTBoxStyle>()) {
        metrics.marginLeft = box->margin().left;
        metrics.marginRight = box->margin().right;
    }
    return metrics;
}

CGSize LTPageControl::sizeThatFits(CGSize) const {
    const DotMetrics dot = dotMetrics();
    const CGFloat n = numberOfPages_;
    // There is one gap fewer than dots: three dots 6 wide with margins of 2 and 2 take 3 * 6 + 2 *
    // 4 = 26.
    return CGSizeMake(n * dot.size.width + (n - 1) * (dot.marginLeft + dot.marginRight), dot.size.height);
}

void LTPageControl::drawRect(CGRect) {
    const int n = numberOfPages_;
    if (n < 1 || (n == 1 && !hidesForSinglePage_)) return;
    const DotMetrics dot = dotMetrics();
    const CGFloat margins = dot.marginLeft + dot.marginRight;
    const CGFloat total = n * (dot.size.width + margins);
    const CGSize size = bounds().size;
    CGFloat x = std::round(size.width * 0.5 - (total - margins) * 0.5);
    const CGFloat y = std::round(size.height * 0.5 - dot.size.height * 0.5);
    for (int page = 0; page < n; ++page) {
        x += dot.marginLeft;
        const Ref<LTStyle>& style = page == currentPage_ ? currentDotStyle() : normalDotStyle();
        if (style) {
            LTStyleContext context;
            const CGRect dotFrame = CGRectMake(x, y, dot.size.width, dot.size.height);
            context.setFrame(dotFrame);
            context.setContentFrame(dotFrame);
            style->draw(context);
        }
        x += dot.size.width + dot.marginRight;
    }
}

void LTPageControl::endTrackingWithTouch(UITouch& touch, UIEvent* event) {
    UIControl::endTrackingWithTouch(touch, event);
    const CGPoint point = touch.locationInView(this);
    if (!CGRectContainsPoint(bounds(), point)) return;
    const CGFloat width = bounds().size.width;
    if (width <= 0) return;
    // Rounding the fraction of the width gives 0 or 1: in a width of 320, x = 100 gives 0.31 and
    // page 0, x = 200 gives 0.63 and page 1. The event goes out even when the page stays the same.
    currentPage_ = static_cast<int>(std::round(point.x / width));
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
}

} // namespace zd
