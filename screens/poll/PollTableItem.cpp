#include "screens/poll/PollTableItem.h"

#include "charts/CHGraph.h"
#include "charts/CHGraphHostingView.h"
#include "lattice/navigator/LTUIMetrics.h"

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
    CGFloat x = 0;
    if (LTIsPad()) {
        UIInterfaceOrientation orientation = LTInterfaceOrientation();
        bool landscape = orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
        x = landscape ? 318 : 190;
    }
    graphView()->setFrame(CGRectMake(x, 0, ChartWidth, RowHeight));
}

} // namespace zd
