/*
 * Draws no lines itself: on rendering it goes from its weakly held plot area to the axis set and
 * has each axis without separate layers draw its major or minor lines, as the flag says.
 */
#include "charts/CHGridLineGroup.h"

#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHPlotArea.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHGridLineGroup>("CHGridLineGroup");
} // namespace

CHGridLineGroup::CHGridLineGroup(CGRect frame) : CHLayer(frame) {
    (void)registered;
    // New bounds call for a fresh drawing rather than a stretched copy of the old one.
    setNeedsDisplayOnBoundsChange(true);
}

// A plot area that has died reads as null here, so setting null after that changes nothing.
void CHGridLineGroup::setPlotArea(const Ref<CHPlotArea>& plotArea) {
    if (plotArea == plotArea_.lock()) return;
    plotArea_ = plotArea;
    if (plotArea) setNeedsDisplay();
}

void CHGridLineGroup::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    Ref<CHPlotArea> area = plotArea_.lock();
    Ref<CHAxisSet> axes = area ? area->axisSet() : nullptr;
    if (!axes) return;
    for (const Ref<CHAxis>& axis : std::vector<Ref<CHAxis>>(axes->axes()))
        if (!axis->separateLayers()) axis->drawGridLinesInContext(context, major_);
}

void CHGridLineGroup::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    // The plot area is a back reference: conditional encoding records it only if something else
    // archives it in full.
    coder.encodeConditionalObject(plotArea_.lock(), "CHGridLineGroup.plotArea");
    coder.encodeBool(major_, "CHGridLineGroup.major");
}

void CHGridLineGroup::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    plotArea_ = coder.decodeObjectOfClass<CHPlotArea>("CHGridLineGroup.plotArea");
    major_ = coder.decodeBool("CHGridLineGroup.major");
}

} // namespace zd
