// PollTableItem: the poll screen's results row, and its cell.
//
// The row holds the graph the screen built for this table (shared with the
// screen and the hosting view); the cell shows it in a CHGraphHostingView of
// 300 × 260 points, at x 0 on a phone and in the middle of the row on a
// tablet, in either orientation. Every results row is 260 points tall.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"

namespace zd {

class CHGraph;
class CHGraphHostingView;

class PollTableItem : public LTTableLinkedItem {
public:
    static Ref<PollTableItem> itemWithGraph(const Ref<CHGraph>& graph);

    const Ref<CHGraph>& graph() const { return graph_; }

private:
    Ref<CHGraph> graph_;
};

class PollTableItemCell : public LTTableLinkedItemCell {
public:
    static constexpr CGFloat RowHeight = 260;
    static constexpr CGFloat ChartWidth = 300;

    using LTTableLinkedItemCell::LTTableLinkedItemCell;

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Made on first use, in the content view.
    const Ref<CHGraphHostingView>& graphView();

private:
    Ref<CHGraphHostingView> graphView_;
};

} // namespace zd
