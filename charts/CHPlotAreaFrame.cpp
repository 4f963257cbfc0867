/*
 * Holds one plot area as the sublayer at index 0 and forwards the axis set and plot group to it.
 * Without a plot area the forwarding getters return null and the setters do nothing.
 */
#include "charts/CHPlotAreaFrame.h"

#include "charts/CHAxisSet.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotGroup.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHPlotAreaFrame>("CHPlotAreaFrame");
} // namespace

CHPlotAreaFrame::CHPlotAreaFrame(CGRect frame) : CHBorderedLayer(frame) {
    (void)registered;
    // A new frame starts with a plot area of its own, so the axis set and plot group can be set at
    // once.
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


void CHPlotAreaFrame::encodeWithCoder(NSCoder& coder) const {
    CHBorderedLayer::encodeWithCoder(coder);
    coder.encodeObject(plotArea_, "CHPlotAreaFrame.plotArea");
}

void CHPlotAreaFrame::decodeProperties(NSCoder& coder) {
    CHBorderedLayer::decodeProperties(coder);
    // Going through the setter takes out the plot area made by the constructor. If none is
    // decoded, the frame is left without one.
    setPlotArea(detail::decodeHeldLayer<CHPlotArea>(coder, *this, "CHPlotAreaFrame.plotArea"));
}

} // namespace zd
