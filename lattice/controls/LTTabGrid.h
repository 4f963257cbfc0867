// LTTabGrid: a tab bar ("tabGrid") that lays its tabs out in rows of a
// given number of columns, each tab styled by where it sits: the corner
// tabs round off their corners, the rest are plain centre tabs.
#pragma once

#include "lattice/controls/LTTabBar.h"

namespace zd {

class LTTabGrid : public LTTabBar {
public:
    explicit LTTabGrid(CGRect frame = CGRectZero);

    long columnCount() const { return columnCount_; }
    void setColumnCount(long count) { columnCount_ = count; }
    long rowCount() const;

    void setTabItems(std::vector<Ref<LTTabItem>> items) override;
    // Gives each tab the style of its place in the grid.
    void updateTabStyles();
    CGSize layoutTabs() override;
    CGSize sizeThatFits(CGSize size) const override;

private:
    long columnCount_ = 3;
};

} // namespace zd
