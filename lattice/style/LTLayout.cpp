/*
 * Places subviews in one pass from the top left, setting each frame as it goes, and returns the
 * extent reached plus padding. The flow keeps each subview's own size, whereas the grid imposes a
 * width and asks sizeThatFits() for the height. With no subviews, both answer one padding wide and
 * two high.
 */
#include "lattice/style/LTLayout.h"

#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace zd {

CGSize LTLayout::layoutSubviews(const std::vector<Ref<UIView>>&, UIView&) { return CGSizeZero; }

CGSize LTFlowLayout::layoutSubviews(const std::vector<Ref<UIView>>& subviews, UIView& view) {
    CGFloat x = padding_, y = padding_, maxX = 0, lastHeight = 0;
    const CGFloat limit = view.frame().size.width - 2 * padding_;
    for (const Ref<UIView>& subview : subviews) {
        const CGSize size = subview->frame().size;
        // With padding 10, spacing 5 and a view 120 wide the limit is 100: two 40 by 20 subviews
        // land at x = 10 and 55, and a third would reach 140, so it wraps to (10, 35).
        if (x + size.width > limit) {
            x = padding_;
            y += size.height + spacing_;
        }
        subview->setFrame(CGRectMake(x, y, size.width, size.height));
        x += size.width + spacing_;
        maxX = std::max(maxX, x);
        lastHeight = size.height;
    }
    return CGSizeMake(maxX + padding_, y + lastHeight + padding_);
}

CGSize LTGridLayout::layoutSubviews(const std::vector<Ref<UIView>>& subviews, UIView& view) {
    // Keeps a zero count from being used as a divisor below, and a negative one from turning into
    // a huge unsigned number.
    const size_t columns = static_cast<size_t>(std::max(columnCount_, 1));
    const CGFloat cellWidth = std::ceil((view.frame().size.width - 2 * padding_) / static_cast<CGFloat>(columns));
    CGFloat x = padding_, y = padding_, rowHeight = 0, maxX = 0, lastHeight = 0;
    for (size_t i = 0; i < subviews.size(); ++i) {
        if (i % columns == 0) {
            x = padding_;
            y += rowHeight + spacing_;
        }
        const CGFloat height = subviews[i]->sizeThatFits(CGSizeMake(cellWidth, 0)).height;
        rowHeight = height;
        subviews[i]->setFrame(CGRectMake(x, y, cellWidth, height));
        x += cellWidth + spacing_;
        maxX = std::max(maxX, x);
        lastHeight = height;
    }
    return CGSizeMake(maxX + padding_, y + lastHeight + padding_);
}

} // namespace zd
