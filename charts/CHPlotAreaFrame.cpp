#include "charts/CHPlotAreaFrame.h"

#include "charts/CHAxisSet.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotGroup.h"

namespace zd {

CHPlotAreaFrame::CHPlotAreaFrame(CGRect frame) : CHBorderedLayer(frame) {
    setPlotArea(make<CHPlotArea>(frame));
    setNeedsDisplayOnBoundsChange(true);
}

void CHPlotAreaFrame::setPlotArea(const Ref<CHPlotArea>& plotArea) {
    if (plotArea == plotArea_) return;
    if (plotArea_) plotArea_->removeFromSuperlayer();
    plotArea_ = plotArea;
    if (plotArea_) insertSublayerAtIndex(plotArea_, 0);
    setNeedsLayout();
}

Ref<CHAxisSet> CHPlotAreaFrame::axisSet() const { return plotArea_ ? plotArea_->axisSet() : nullptr; }

void CHPlotAreaFrame::setAxisSet(const Ref<CHAxisSet>& axisSet) {
    if (plotArea_) plotArea_->setAxisSet(axisSet);
}

Ref<CHPlotGroup> CHPlotAreaFrame::plotGroup() const { return plotArea_ ? plotArea_->plotGroup() : nullptr; }

void CHPlotAreaFrame::setPlotGroup(const Ref<CHPlotGroup>& group) {
    if (plotArea_) plotArea_->setPlotGroup(group);
}

} // namespace zd
