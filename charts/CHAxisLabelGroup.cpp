/*
 * Registers the label group class with the archiver and passes its frame to CHLayer.
 */
#include "charts/CHAxisLabelGroup.h"

#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHAxisLabelGroup>("CHAxisLabelGroup");
} // namespace

CHAxisLabelGroup::CHAxisLabelGroup(CGRect frame) : CHLayer(frame) { (void)registered; }

} // namespace zd
