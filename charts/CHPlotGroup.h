// CHPlotGroup: the container layer whose sublayers are a graph's plots.
// It draws nothing itself; the plot area confines it to the plot area.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHPlot;

class CHPlotGroup : public CHLayer {
public:
    using CHLayer::CHLayer;

    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }

    void addPlot(const Ref<CHPlot>& plot);
    // Only a plot that lies in this group leaves it.
    void removePlot(const Ref<CHPlot>& plot);
    void renderAsVectorInContext(CGContext&) override {}

private:
    Value identifier_;
};

} // namespace zd
