/*
 * Turns the tab bar's single row into a grid by replacing its layout step and restyling the tabs
 * by position. The base class still builds the tabs and handles selection. The column count drives
 * rows, styles and height alike, but setColumnCount only stores it, so tabs that already exist
 * keep their styles until updateTabStyles runs again.
 */
#include "lattice/controls/LTTabGrid.h"

#include "lattice/controls/LTTab.h"
#include "lattice/style/LTLayout.h"
#include "lattice/style/LTStyleSheet.h"

namespace zd {

LTTabGrid::LTTabGrid(CGRect frame) : LTTabBar(frame) {
    setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("tabGrid"));
}

long LTTabGrid::rowCount() const {
    if (columnCount_ <= 0) return 0;
    const long tabs = long(tabViews().size());
    // Rounds up, so a partly filled row counts: 5 tabs in 3 columns give (5 + 2) / 3 = 2.
    return (tabs + columnCount_ - 1) / columnCount_;
}

void LTTabGrid::setTabItems(std::vector<Ref<LTTabItem>> items) {
    // The base must run first, since it creates the tabs that are restyled next.
    LTTabBar::setTabItems(std::move(items));
    updateTabStyles();
}

void LTTabGrid::updateTabStyles() {
    const long columns = columnCount_;
    const long rows = rowCount();
    const long count = long(tabViews().size());
    for (long i = 0; i < count; ++i) {
        const char* style = "tabGridTabCenter:";
        if (count <= columns) {
            if (i == 0) style = "tabGridTabLeft:";
            else if (i == columns - 1) style = "tabGridTabRight:";
        } else {
            // The bottom right style needs a full last row: with 5 tabs in 3 columns it belongs to
            // index 5, which no tab has.
            if (i == 0) style = "tabGridTabTopLeft:";
            else if (i == columns - 1) style = "tabGridTabTopRight:";
            else if (i == (rows - 1) * columns) style = "tabGridTabBottomLeft:";
            else if (i == rows * columns - 1) style = "tabGridTabBottomRight:";
        }
        tabViews()[size_t(i)]->setStylesWithSelector(style);
    }
}

CGSize LTTabGrid::layoutTabs() {
    const CGSize size = frame().size;
    if (size.width == 0 || size.height == 0) return size;
    LTGridLayout layout;
    layout.setPadding(1);
    layout.setColumnCount(int(columnCount_));
    std::vector<Ref<UIView>> tabs(tabViews().begin(), tabViews().end());
    return layout.layoutSubviews(tabs, *this);
}

CGSize LTTabGrid::sizeThatFits(CGSize size) const {
    if (tabViews().empty()) return size;
    const CGFloat tabHeight = tabViews().front()->sizeThatFits(CGSizeZero).height;
    const CGFloat styleHeight = LTTabBar::sizeThatFits(CGSizeZero).height;
    return CGSizeMake(size.width, CGFloat(rowCount()) * tabHeight + styleHeight);
}

} // namespace zd
