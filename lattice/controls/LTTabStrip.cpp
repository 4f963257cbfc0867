/*
 * Hosts the tabs in a scroll view that fills the bar and lays marks over its ends. The base class
 * still measures and places the tabs; layoutTabs then sizes the scroll view's content from the row
 * it answers. updateOverflow reads that content size and the scroll offset, so in a layout pass it
 * runs after the tabs are placed.
 */
#include "lattice/controls/LTTabStrip.h"

#include "lattice/controls/LTTab.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIScrollView.h"

namespace zd {

// The base is constructed first, so bounds() already reflects the frame when the scroll view is
// made.
LTTabStrip::LTTabStrip(CGRect frame) : LTTabBar(frame), scrollView_(make<UIScrollView>(bounds())) {
    scrollView_->setScrollEnabled(true);
    scrollView_->setScrollsToTop(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    addSubview(scrollView_);
    setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("tabStrip"));
    setTabStyle("tabRound:");
}

void LTTabStrip::addTab(const Ref<LTTab>& tab) { scrollView_->addSubview(tab); }

void LTTabStrip::setTabItems(std::vector<Ref<LTTabItem>> items) {
    LTTabBar::setTabItems(std::move(items));
    updateOverflow();
}

void LTTabStrip::layoutSubviews() {
    LTTabBar::layoutSubviews();
    updateOverflow();
}

CGSize LTTabStrip::layoutTabs() {
    const CGSize row = LTTabBar::layoutTabs();
    // Read before the frame and content size are set and written back after them, so a change they
    // make to the offset is undone.
    const CGPoint offset = scrollView_->contentOffset();
    scrollView_->setFrame(bounds());
    // The base row ends at the last tab's right edge; the extra margin matches the one on the
    // left.
    scrollView_->setContentSize(CGSizeMake(row.width + kTabMargin, bounds().size.height));
    scrollView_->setContentOffset(offset);
    return row;
}

Ref<LTView> LTTabStrip::makeOverflowMark(const char* style) {
    Ref<LTView> mark = make<LTView>();
    mark->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector(style));
    // Touches on a mark are left to the tabs beneath it.
    mark->setUserInteractionEnabled(false);
    mark->setBackgroundColor(UIColor::clearColor());
    mark->sizeToFit();
    // Added to the strip and not to the scroll view, so the mark stays at its end while the tabs
    // move.
    addSubview(mark);
    return mark;
}

void LTTabStrip::updateOverflow() {
    const CGFloat offset = scrollView_->contentOffset().x;
    const CGFloat width = bounds().size.width;
    if (offset < scrollView_->contentSize().width - width) {
        if (!overflowRight_) overflowRight_ = makeOverflowMark("tabOverflowRight");
        CGRect frame = overflowRight_->frame();
        frame.origin.x = width - frame.size.width;
        overflowRight_->setFrame(frame);
        overflowRight_->setHidden(false);
    } else if (overflowRight_) {
        overflowRight_->setHidden(true);
    }
    if (offset > 0) {
        if (!overflowLeft_) overflowLeft_ = makeOverflowMark("tabOverflowLeft");
        CGRect frame = overflowLeft_->frame();
        frame.origin.x = 0;
        overflowLeft_->setFrame(frame);
        overflowLeft_->setHidden(false);
    } else if (overflowLeft_) {
        overflowLeft_->setHidden(true);
    }
}

} // namespace zd
