#include "charts/CHGridLineGroup.h"

#include "charts/CHPlotArea.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHGridLineGroup>("CHGridLineGroup");
} // namespace

CHGridLineGroup::CHGridLineGroup(CGRect frame) : CHLayer(frame) { (void)registered; }

void CHGridLineGroup::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeConditionalObject(plotArea_.lock(), "CHGridLineGroup.plotArea");
    coder.encodeBool(major_, "CHGridLineGroup.major");
}

void CHGridLineGroup::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    plotArea_ = coder.decodeObjectOfClass<CHPlotArea>("CHGridLineGroup.plotArea");
    major_ = coder.decodeBool("CHGridLineGroup.major");
}

} // namespace zd
