// CHPlotGroup: the container layer whose sublayers are a graph's plots.
// It draws nothing itself; the plot area confines it to the plot area.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHPlot;

class CHPlotGroup : public CHLayer {
public:
    explicit CHPlotGroup(CGRect frame = {});

    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }

    void addPlot(const Ref<CHPlot>& plot);
    // Only a plot that lies in this group leaves it.
    void removePlot(const Ref<CHPlot>& plot);
    void renderAsVectorInContext(CGContext&) override {}

    std::string classForCoder() const override { return "CHPlotGroup"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Value identifier_;
};

} // namespace zd
