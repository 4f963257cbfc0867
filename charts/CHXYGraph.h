// CHXYGraph: the graph of two-dimensional charts.
//
// Its factory makes an XY plot space with the graph's scale types as the
// default plot space and an XY axis set whose two axes use it. Changing a
// scale type later affects only plot spaces made afterwards.
#pragma once

#include "charts/CHGraph.h"
#include "charts/CHPlotSpace.h"

namespace zd {

class CHXYGraph : public CHGraph {
public:
    static Ref<CHXYGraph> graphWithFrame(CGRect frame, CHScaleKind xScaleType = CHScaleKind::Linear,
                                         CHScaleKind yScaleType = CHScaleKind::Linear);

    CHXYGraph(CHScaleKind xScaleType, CHScaleKind yScaleType);

    CHScaleKind xScaleType() const { return xScaleType_; }
    void setXScaleType(CHScaleKind scaleType) { xScaleType_ = scaleType; }
    CHScaleKind yScaleType() const { return yScaleType_; }
    void setYScaleType(CHScaleKind scaleType) { yScaleType_ = scaleType; }

    Ref<CHPlotSpace> newPlotSpace() override;
    Ref<CHAxisSet> newAxisSet() override;

    std::string classForCoder() const override { return "CHXYGraph"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    CHScaleKind xScaleType_;
    CHScaleKind yScaleType_;
};

} // namespace zd
