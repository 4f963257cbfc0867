// CHPlotSpaceAnnotation: an annotation pinned to a data point.
//
// The plot space (owned, fixed at creation) maps the anchor point, one
// decimal per plot coordinate, into the plot area; the annotation follows
// every change of the space's mapping.
#pragma once

#include "charts/CHAnnotation.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/NotificationCenter.h"

#include <vector>

namespace zd {

class CHPlotSpace;

class CHPlotSpaceAnnotation : public CHAnnotation {
public:
    // Raises for a missing plot space.
    CHPlotSpaceAnnotation(const Ref<CHPlotSpace>& plotSpace, std::vector<NSDecimal> anchorPlotPoint);
    explicit CHPlotSpaceAnnotation(ForDecoding) {}

    const Ref<CHPlotSpace>& plotSpace() const { return plotSpace_; }
    const std::vector<NSDecimal>& anchorPlotPoint() const { return anchorPlotPoint_; }
    // Re-places the content unless the point is equal to the current one.
    void setAnchorPlotPoint(std::vector<NSDecimal> point);

    void positionContentLayer() override;

    std::string classForCoder() const override { return "CHPlotSpaceAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void observePlotSpace();

    Ref<CHPlotSpace> plotSpace_;
    std::vector<NSDecimal> anchorPlotPoint_;
    ObservationToken mappingObservation_;
};

} // namespace zd
