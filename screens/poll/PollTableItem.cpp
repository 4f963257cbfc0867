#include "screens/poll/PollTableItem.h"

#include "charts/CHGraph.h"
#include "charts/CHGraphHostingView.h"
#include "lattice/navigator/LTUIMetrics.h"

#include <algorithm>
#include <cmath>

namespace zd {

Ref<PollTableItem> PollTableItem::itemWithGraph(const Ref<CHGraph>& graph) {
    auto item = make<PollTableItem>();
    item->graph_ = graph;
    return item;
}

CGFloat PollTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return RowHeight; }

const Ref<CHGraphHostingView>& PollTableItemCell::graphView() {
    if (!graphView_) {
        graphView_ = make<CHGraphHostingView>();
        contentView()->addSubview(graphView_);
    }
    return graphView_;
}

void PollTableItemCell::setObject(const Ref<Object>& object) {
    if (object != this->object()) {
        LTTableLinkedItemCell::setObject(object);
        auto item = cast<PollTableItem>(object);
        graphView()->setHostedGraph(item ? item->graph() : nullptr);
    }
    setNeedsLayout();
}

void PollTableItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    // On a tablet the chart stands in the middle of the row, whatever the
    // table's margins and the orientation; a phone's row is the chart's
    // width, so there it starts at the row's edge.
    CGFloat x = 0;
    if (LTIsPad()) x = std::max<CGFloat>(0, std::floor((contentView()->bounds().size.width - ChartWidth) / 2));
    graphView()->setFrame(CGRectMake(x, 0, ChartWidth, RowHeight));
}

} // namespace zd
